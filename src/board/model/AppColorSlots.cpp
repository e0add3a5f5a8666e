// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/AppColorSlots.h"

#include "board/model/AppColorMemory.h"
#include "board/model/BoardModel.h"
#include "board/model/Tile.h"

#include <QColorSpace>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>

namespace tesserine {

using namespace colorslots;

namespace {

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

struct PaletteRgb {
    std::array<Rgb, paletteSize> fills{};
    int white = 0;
    int black = 0;
};

int slotOrZero(const QString &nameKey)
{
    const int slot = paletteSlotForNameKey(nameKey);
    return slot < 0 ? 0 : slot;
}

const PaletteRgb &paletteRgb()
{
    static const PaletteRgb table = [] {
        PaletteRgb t;
        const auto &swatches = palette();
        for (int i = 0; i < paletteSize && i < swatches.size(); ++i) {
            QColor fill = swatches[i].fill;
            const QColor converted = fill.toRgb();
            if (converted.isValid())
                fill = converted;
            t.fills[i] = Rgb{fill.redF(), fill.greenF(), fill.blueF()};
        }
        t.white = slotOrZero(QStringLiteral("tile.color.white"));
        t.black = slotOrZero(QStringLiteral("tile.color.nearBlack"));
        return t;
    }();
    return table;
}

bool isNeutral(int slot)
{
    const PaletteRgb &p = paletteRgb();
    return slot == p.white || slot == p.black;
}

int classify(const Rgb &c)
{
    const PaletteRgb &p = paletteRgb();
    const double hi = std::max({c.r, c.g, c.b});
    const double lo = std::min({c.r, c.g, c.b});
    if (hi - lo < greyChroma)
        return (c.r + c.g + c.b) / 3.0 > lightGreyMean ? p.white : p.black;
    int nearest = -1;
    double nearestDistance = 0;
    for (int slot = 0; slot < paletteSize; ++slot) {
        if (slot == p.white || slot == p.black)
            continue;
        const Rgb &f = p.fills[slot];
        const double d = (c.r - f.r) * (c.r - f.r) + (c.g - f.g) * (c.g - f.g) + (c.b - f.b) * (c.b - f.b);
        if (nearest < 0 || d < nearestDistance) {
            nearest = slot;
            nearestDistance = d;
        }
    }
    return nearest < 0 ? 0 : nearest;
}

// The bitmap's pixel at (x, y) as straight (not premultiplied) components, or none when it is
// outside the bitmap or not opaque enough to count.
std::optional<Rgb> opaquePixel(const QImage &bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height())
        return std::nullopt;
    const QRgb premultiplied = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y))[x];
    if (qAlpha(premultiplied) / 255.0 <= opaqueAlpha)
        return std::nullopt;
    const QRgb straight = qUnpremultiply(premultiplied);
    return Rgb{qRed(straight) / 255.0, qGreen(straight) / 255.0, qBlue(straight) / 255.0};
}

int borderInset(int extent)
{
    return 12 * extent < 200 ? 2 : (12 * extent) / 100;
}

} // namespace

IconColorAnalysis analyzeIconColors(const QImage &image)
{
    IconColorAnalysis none;
    if (image.isNull())
        return none;
    QImage bitmap(analysisExtent, analysisExtent, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return none;
    bitmap.setColorSpace(QColorSpace::SRgb);
    bitmap.fill(Qt::transparent);

    // Colour-match into sRGB as drawing into an sRGB context would; untagged images are taken
    // as sRGB already.
    QImage source = image;
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source = source.convertedToColorSpace(QColorSpace::SRgb);
    {
        QPainter painter(&bitmap);
        if (!painter.isActive())
            return none;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, analysisExtent, analysisExtent), source);
        painter.restore();
    }

    std::array<int, paletteSize> count{};
    int total = 0;
    int minX = analysisExtent, maxX = -1, minY = analysisExtent, maxY = -1;
    for (int x = 0; x < analysisExtent; ++x) {
        for (int y = 0; y < analysisExtent; ++y) {
            const auto pixel = opaquePixel(bitmap, x, y);
            if (!pixel)
                continue;
            ++count[classify(*pixel)];
            ++total;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (total == 0)
        return none;

    // Sample the middle half of each side, just inside the shape's outline, where a plate shows.
    const int w = maxX - minX;
    const int h = maxY - minY;
    const int insetX = borderInset(w);
    const int insetY = borderInset(h);
    const int left = minX + insetX;
    const int right = maxX - insetX;
    const int top = minY + insetY;
    const int bottom = maxY - insetY;
    const int qx = minX + w / 4;
    const int qy = minY + h / 4;
    std::array<int, paletteSize> edge{};
    int edgeTotal = 0;
    for (int i = 0; i < borderSamplesPerSide; ++i) {
        const int ox = i * w / 40;
        const int oy = i * h / 40;
        const std::array<std::pair<int, int>, 4> points = {std::pair{qx + ox, top}, std::pair{qx + ox, bottom},
                                                           std::pair{left, qy + oy}, std::pair{right, qy + oy}};
        for (const auto &[px, py] : points) {
            if (const auto pixel = opaquePixel(bitmap, px, py)) {
                ++edge[classify(*pixel)];
                ++edgeTotal;
            }
        }
    }

    IconColorAnalysis result;
    if (edgeTotal > 0) {
        const int dominant = static_cast<int>(std::max_element(edge.begin(), edge.end()) - edge.begin());
        if (static_cast<double>(edge[dominant]) / edgeTotal >= dominantBorderShare) {
            result.best = dominant;
            result.noDominant = false;
        }
    }
    result.weights.reserve(paletteSize);
    for (int slot = 0; slot < paletteSize; ++slot)
        result.weights.append(static_cast<double>(count[slot]) / total);
    return result;
}

QImage iconForAppKey(const BoardModel &model, const QString &key)
{
    const Workspace *workspace = model.environment().workspace;
    if (!workspace)
        return {};
    // The entry's icon when it resolves, else the icon of the application while it runs, so
    // capture and the launch rebuild look at the same picture.
    if (const auto installed = workspace->applicationForBundleIdentifier(key)) {
        QImage icon = workspace->iconForApplication(*installed);
        if (!icon.isNull())
            return icon;
    }
    const QList<RunningApplication> running = workspace->runningApplications();
    for (const RunningApplication &app : running) {
        const bool byName = QStringLiteral("name:") + app.localizedName.value_or(QString()) == key;
        if (byName || (app.bundleIdentifier && !app.bundleIdentifier->isEmpty() && *app.bundleIdentifier == key))
            return workspace->iconForRunningApplication(app);
    }
    return {};
}

namespace {

QSet<QString> appKeysWithTiles(const BoardModel &model)
{
    QSet<QString> used;
    for (const Tile &tile : model.tiles())
        used.insert(appKey(tile));
    for (const Tile &tile : model.archive())
        used.insert(appKey(tile));
    return used;
}

// Slots of the other applications that have tiles, in a slot map that may be under construction
// (the launch rebuild fills one key after another before publishing the whole map).
QSet<qint64> takenSlots(const QHash<QString, qint64> &slotsByKey, const QSet<QString> &used, const QString &key)
{
    QSet<qint64> taken;
    for (auto it = slotsByKey.constBegin(); it != slotsByKey.constEnd(); ++it) {
        if (it.key() != key && used.contains(it.key()))
            taken.insert(it.value());
    }
    return taken;
}

// The slots an icon suggests, best first: its ring's dominant colour, then by share of pixels
// with a bonus for colourful slots.
QList<int> iconCandidates(const QImage &icon)
{
    const IconColorAnalysis analysis = analyzeIconColors(icon);
    const QList<double> &weights = analysis.weights;
    QList<int> candidates;
    for (int slot = 0; slot < weights.size(); ++slot) {
        if (weights[slot] >= candidateWeight)
            candidates.append(slot);
    }
    const auto score = [&](int slot) {
        const double weight = weights[slot];
        return !isNeutral(slot) && weight >= colourfulWeight ? weight + 1.0 : weight;
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) { return score(a) > score(b); });
    if (!weights.isEmpty() && !analysis.noDominant) {
        candidates.removeAll(analysis.best);
        candidates.prepend(analysis.best);
    }
    return candidates;
}

// The candidates of key's icon, or none when no icon is found. The fallback icon is fetched only
// when the workspace has none for the key.
std::optional<QList<int>> iconPreference(const BoardModel &model, const QString &key,
                                         const std::function<QImage()> &fallbackIcon)
{
    QImage icon = iconForAppKey(model, key);
    if (icon.isNull() && fallbackIcon)
        icon = fallbackIcon();
    if (icon.isNull())
        return std::nullopt;
    return iconCandidates(icon);
}

qint64 pickSlot(const QList<int> &candidates, const QSet<qint64> &taken)
{
    for (int slot : candidates) {
        if (!taken.contains(slot))
            return slot;
    }
    for (int slot = 0; slot < paletteSize; ++slot) {
        if (!taken.contains(slot))
            return slot;
    }
    return candidates.isEmpty() ? 0 : candidates.first();
}

// The memory as it should be for these slots: one record per key of the colour order.
AppColorMemory rememberedFor(const BoardModel &model, const QHash<QString, qint64> &slotsByKey,
                             const QHash<QString, QList<int>> &preferences)
{
    AppColorMemory memory;
    for (const QString &key : model.colorOrder()) {
        const auto slot = slotsByKey.constFind(key);
        if (slot != slotsByKey.constEnd())
            memory.insert(key, RememberedAppColor{*slot, preferences.value(key)});
    }
    return memory;
}

void storeMemory(const BoardModel &model, const AppColorMemory &before, const AppColorMemory &after)
{
    if (after != before)
        writeAppColorMemory(model.environment().boardDirectory, after);
}

} // namespace

qint64 chooseAppColorSlot(const BoardModel &model, const QString &key, const QImage &fallbackIcon)
{
    const std::optional<QList<int>> preference = iconPreference(model, key, [&] { return fallbackIcon; });
    return pickSlot(preference.value_or(QList<int>()), takenSlots(model.appColorSlots(), appKeysWithTiles(model), key));
}

void registerApp(BoardModel &model, const QString &key, const std::optional<RunningApplication> &app)
{
    if (!model.colorOrder().contains(key)) {
        QStringList order = model.colorOrder();
        order.append(key);
        model.setColorOrder(std::move(order));
    }
    const QSet<QString> used = appKeysWithTiles(model);
    if (model.appColorSlots().contains(key) && used.contains(key))
        return; // an application keeps its slot while it has tiles

    const auto appIcon = [&]() -> QImage {
        const Workspace *workspace = model.environment().workspace;
        return app && workspace ? workspace->iconForRunningApplication(*app) : QImage();
    };
    const AppColorMemory memory = readAppColorMemory(model.environment().boardDirectory);
    // Without an icon now, the one it had last time still says which colours suit it.
    const QList<int> candidates = iconPreference(model, key, appIcon).value_or(memory.value(key).preference);
    const qint64 slot = pickSlot(candidates, takenSlots(model.appColorSlots(), used, key));
    QHash<QString, qint64> slotsByKey = model.appColorSlots();
    slotsByKey.insert(key, slot);
    model.setAppColorSlots(std::move(slotsByKey));

    AppColorMemory after;
    for (const QString &known : model.colorOrder()) {
        if (memory.contains(known))
            after.insert(known, memory.value(known));
    }
    after.insert(key, RememberedAppColor{slot, candidates});
    storeMemory(model, memory, after);
}

void rebuildAppColorSlots(BoardModel &model)
{
    const QSet<QString> used = appKeysWithTiles(model);
    const AppColorMemory memory = readAppColorMemory(model.environment().boardDirectory);
    QHash<QString, std::optional<QList<int>>> live;
    for (const QString &key : model.colorOrder())
        live.insert(key, iconPreference(model, key, {}));

    // First every application whose icon is unchanged, or not to be found, keeps the slot it had,
    // unless an earlier one already holds it; then the others choose in colour order around them.
    QHash<QString, qint64> slotsByKey;
    for (const QString &key : model.colorOrder()) {
        const auto remembered = memory.constFind(key);
        if (remembered == memory.constEnd())
            continue;
        const std::optional<QList<int>> &now = live.value(key);
        if ((!now || *now == remembered->preference) && !takenSlots(slotsByKey, used, key).contains(remembered->slot))
            slotsByKey.insert(key, remembered->slot);
    }
    QHash<QString, QList<int>> preferences;
    for (const QString &key : model.colorOrder()) {
        const QList<int> candidates = live.value(key).value_or(memory.value(key).preference);
        preferences.insert(key, candidates);
        if (!slotsByKey.contains(key))
            slotsByKey.insert(key, pickSlot(candidates, takenSlots(slotsByKey, used, key)));
    }
    const AppColorMemory after = rememberedFor(model, slotsByKey, preferences);
    model.setAppColorSlots(std::move(slotsByKey));
    storeMemory(model, memory, after);
}

} // namespace tesserine
