// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "tile/recognition/TextRecognition.h"

#include "board/model/Tile.h"
#include "tile/TileLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSet>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>

namespace tesserine {

namespace {

// Tesseract's OpenMP build runs parts of every recognition on four busy-waiting threads. The
// OMP_THREAD_LIMIT environment variable is read only when libgomp is loaded, before main, so the
// calling thread's parallel regions are made inactive instead: one recognition, one core. Looked up
// at run time, as a Tesseract built without OpenMP has no libgomp.
void runOpenMpOnThisThreadOnly()
{
    using SetLevels = void (*)(int);
    // Being static, the lookup happens once per process and later calls reuse its result, null
    // included.
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
}

const QString debianTessdata = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
const QString englishCode = QStringLiteral("eng");

// The empty check has to come first: QDir takes an empty path as the current directory, so trained
// data lying there would be accepted.
bool holdsTrainedData(const QString &dir)
{
    return !dir.isEmpty() &&
           !QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable).isEmpty();
}

bool hasTrainedData(const QString &dir, const QString &code)
{
    return QFileInfo(QDir(dir).filePath(code + QStringLiteral(".traineddata"))).isReadable();
}

// Whether most of the image is dark, judged from the median brightness of a grid of samples.
bool hasDarkBackground(const QImage &image)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    // The step aims at roughly 40000 samples whatever the size. For 1920 × 1080 the quotient is
    // 51.84 and its root 7.2, so the step is 7 and 274 × 154 = 42196 pixels are read. Images below
    // 160000 pixels get step 1 and are read whole.
    const int step = std::max(1, int(std::sqrt(double(rgb.width()) * rgb.height() / 40000.0)));
    std::array<qint64, 256> histogram{};
    qint64 samples = 0;
    for (int y = step / 2; y < rgb.height(); y += step) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = step / 2; x < rgb.width(); x += step) {
            ++histogram[qGray(line[x])];
            ++samples;
        }
    }
    qint64 seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        // The first level at which half the samples have been seen is the median. With 60 of 100
        // samples at level 30, 120 >= 100 holds there and the image counts as dark, however bright
        // the other 40 are.
        if (2 * seen >= samples)
            return level < 128;
    }
    return false;
}

// Tesseract calls this during a recognition with the monitor's cancel_this as the first argument.
// Relaxed order is enough because no other data is published through the flag.
bool cancelled(void *flag, int)
{
    return static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed);
}

// Construction is cheap: the models load with the first image that decodes, then serve every later
// call. A failed load is remembered, and from then on each recognition gives an empty text.
class TesseractRecognizer final : public TextRecognizer {
public:
    TesseractRecognizer(QString tessdataDir, QString languages, std::optional<double> scale)
        : m_tessdataDir(std::move(tessdataDir)), m_languages(std::move(languages)), m_scale(scale)
    {
        static const QSet<QString> rightToLeft = {QStringLiteral("ara"), QStringLiteral("div"), QStringLiteral("fas"),
                                                  QStringLiteral("heb"), QStringLiteral("pus"), QStringLiteral("snd"),
                                                  QStringLiteral("syr"), QStringLiteral("uig"), QStringLiteral("urd"),
                                                  QStringLiteral("yid")};
        // One right-to-left language is enough to switch the whole recogniser, so "eng+ara" takes
        // the slower logical order in collectLines for English pages too.
        for (const QString &code : m_languages.split(QLatin1Char('+')))
            m_rightToLeft = m_rightToLeft || rightToLeft.contains(code);
    }

    ~TesseractRecognizer() override
    {
        if (m_api)
            m_api->End();
    }

    QString recognize(const QByteArray &imageData, const std::atomic<bool> &cancel) override
    {
        // Repeated on every call because the setting belongs to the calling thread, which need not
        // be the one that made this object.
        runOpenMpOnThisThreadOnly();
        const std::optional<QSize> size = setImage(imageData);
        // Decoding and loading the models cannot be interrupted, so a cancel that arrived
        // meanwhile is noticed here, before the expensive part.
        if (!size || cancel)
            return {};
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = cancelled;
        // The cast only satisfies the void pointer type; the callback reads the flag and never
        // writes it.
        monitor.cancel_this = const_cast<std::atomic<bool> *>(&cancel);
        QList<RecognizedLine> lines;
        // A non-zero result means failure and leaves the list empty, which becomes an empty text.
        // The flag is checked as well because a cancelled run may have recognised only part of the
        // page.
        if (m_api->Recognize(&monitor) == 0 && !cancel)
            lines = collectLines(*size);
        // Keeps the models, frees the page.
        m_api->Clear();
        return cancel ? QString() : recognizedLinesText(std::move(lines));
    }

private:
    // Hands the decoded image to the engine, which copies it; our copies are gone before the
    // recognition, which needs tens of megabytes of its own. The size of the image as recognised;
    // none when the data does not decode or the engine cannot start.
    std::optional<QSize> setImage(const QByteArray &imageData)
    {
        QImage decoded = QImage::fromData(imageData);
        // Decoding is tested first, so data that is not an image never causes the models to be
        // loaded.
        if (decoded.isNull() || !ensureEngine())
            return std::nullopt;
        const double scale = m_scale.value_or(recognitionScale(decoded.size()));
        const QImage image = recognitionImage(decoded, scale);
        decoded = QImage();
        if (image.isNull())
            return std::nullopt;
        // recognitionImage returns one of two formats, grey with one byte per pixel or RGB888 with
        // three. Another format there would need its own case here.
        const int bytesPerPixel = image.format() == QImage::Format_Grayscale8 ? 1 : 3;
        // The row length is passed because QImage pads rows to four bytes: 101 RGB pixels take 303
        // bytes but the row is 304. The resolution is set afterwards, as it applies to the image
        // the engine already holds; scale 2 gives 192, scale 0.5 gives 48, raised to 70.
        m_api->SetImage(image.constBits(), image.width(), image.height(), bytesPerPixel, int(image.bytesPerLine()));
        // Screens are about 96 dots per inch, scaled with the image; below 70 Tesseract distrusts it.
        m_api->SetSourceResolution(std::max(70, int(std::lround(96 * scale))));
        // This is the scaled size, not the decoded one, because the engine reports its boxes in
        // pixels of the image it was given.
        return image.size();
    }

    bool ensureEngine()
    {
        if (m_api)
            return true;
        // Loading is tried once: after a failure, later calls return at once instead of reading
        // the files and logging the warning again.
        if (m_failed || m_languages.isEmpty())
            return false;
        // Kept local until Init succeeds, so a non-null m_api always means an engine that is ready
        // to use.
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract reports its own warnings on stderr; ours go to the log.
        api->SetVariable("debug_file", "/dev/null");
        // Both byte arrays are named so that the pointers handed to Init stay valid during the
        // call.
        const QByteArray dir = QFile::encodeName(m_tessdataDir);
        const QByteArray languages = m_languages.toLatin1();
        if (api->Init(dir.constData(), languages.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
            qCWarning(lcTile) << "Text recognition could not load its trained data" << m_languages << "from"
                              << m_tessdataDir;
            m_failed = true;
            return false;
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api = std::move(api);
        return true;
    }

    QList<RecognizedLine> collectLines(QSize size) const
    {
        QList<RecognizedLine> lines;
        // The caller owns the iterator, but it reads the engine's page results, so it must be gone
        // before recognize clears them.
        std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
        if (!it)
            return lines;
        // The iterator's logical order starts every line from the beginning of its block, which makes
        // a page of text quadratic; the left-to-right steps of its base are linear and give the same
        // lines wherever no language runs right to left.
        const bool bidi = m_rightToLeft;
        const double width = size.width();
        const double height = size.height();
        // The iterator starts on the first line, hence the test at the end. A continue still
        // evaluates that condition, so skipped lines advance too.
        do {
            if (it->Empty(tesseract::RIL_TEXTLINE))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            // The engine allocates the text with new[], which the array form of unique_ptr
            // matches. The qualified call bypasses the virtual override and its bidirectional
            // ordering.
            std::unique_ptr<char[]> text(bidi ? it->GetUTF8Text(tesseract::RIL_TEXTLINE)
                                              : it->LTRResultIterator::GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            RecognizedLine line;
            // Pixel rows count down from the top, so the bottom edge is flipped. In a 1000 × 500
            // image, left 100, top 50, right 300 and bottom 75 give x 0.1, y 0.85, width 0.2 and
            // height 0.05.
            line.box =
                QRectF(left / width, (height - bottom) / height, (right - left) / width, (bottom - top) / height);
            // The engine's percentage becomes the 0…1 range that minimumLineConfidence is compared
            // with.
            line.confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0, 0.0, 1.0);
            line.text = QString::fromUtf8(text.get());
            lines.append(std::move(line));
        } while (bidi ? it->Next(tesseract::RIL_TEXTLINE) : it->PageIterator::Next(tesseract::RIL_TEXTLINE));
        return lines;
    }

    QString m_tessdataDir;
    QString m_languages;
    // When empty, the scale is worked out for each image from its size.
    std::optional<double> m_scale;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_rightToLeft = false;
    bool m_failed = false;
};

} // namespace

bool readingOrder(const QRectF &a, const QRectF &b)
{
    // Midpoints at 0.80 and 0.81 differ by 0.01, within the tolerance, so x decides. At 0.80 and
    // 0.83 the second is read first, since y grows upward.
    const double ya = a.y() + a.height() / 2;
    const double yb = b.y() + b.height() / 2;
    if (std::abs(ya - yb) > sameLineTolerance)
        return ya > yb;
    return a.x() < b.x();
}

bool keepsRecognizedLine(const RecognizedLine &line)
{
    return line.confidence >= minimumLineConfidence && !trimmedWhitespaceAndNewlines(line.text).isEmpty();
}

QString recognizedLinesText(QList<RecognizedLine> lines)
{
    // The stable sort leaves lines that compare equal in the order the engine found them.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const RecognizedLine &a, const RecognizedLine &b) { return readingOrder(a.box, b.box); });
    QStringList kept;
    for (const RecognizedLine &line : lines) {
        if (keepsRecognizedLine(line))
            kept.append(trimmedWhitespaceAndNewlines(line.text));
    }
    return kept.join(QLatin1Char('\n'));
}

QString tessdataDirectory()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        // The folder itself wins over its tessdata subfolder. If neither holds trained data, the
        // search falls through to Debian's folder.
        for (const QString &dir : {prefix, QDir(prefix).filePath(QStringLiteral("tessdata"))}) {
            if (holdsTrainedData(dir))
                return QDir::cleanPath(dir);
        }
    }
    return holdsTrainedData(debianTessdata) ? debianTessdata : QString();
}

QString tesseractLanguageCode(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::AnyLanguage:
    case QLocale::C:
        return {};
    case QLocale::Chinese: {
        // An explicit script outranks the territory: simplified script in Hong Kong gives
        // "chi_sim". The territory decides only when no script is known.
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
                                 (locale.script() == QLocale::AnyScript &&
                                  (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
                                   locale.territory() == QLocale::Macao));
        return traditional ? QStringLiteral("chi_tra") : QStringLiteral("chi_sim");
    }
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return QStringLiteral("nor");
    // Serbian's plain code stands for Cyrillic and the suffix marks Latin; for Azerbaijani and
    // Uzbek below it is the other way round.
    case QLocale::Serbian:
        return locale.script() == QLocale::LatinScript ? QStringLiteral("srp_latn") : QStringLiteral("srp");
    case QLocale::Azerbaijani:
        return locale.script() == QLocale::CyrillicScript ? QStringLiteral("aze_cyrl") : QStringLiteral("aze");
    case QLocale::Uzbek:
        return locale.script() == QLocale::CyrillicScript ? QStringLiteral("uzb_cyrl") : QStringLiteral("uzb");
    default:
        return QLocale::languageToCode(locale.language(), QLocale::ISO639Part2T);
    }
}

QString recognitionLanguages(const QString &tessdataDir, const QStringList &uiLanguages)
{
    if (tessdataDir.isEmpty())
        return {};
    QStringList codes;
    if (hasTrainedData(tessdataDir, englishCode))
        codes.append(englishCode);
    for (const QString &name : uiLanguages) {
        const QString code = tesseractLanguageCode(QLocale(name));
        // UI languages often list several forms of one language, such as "de-DE" and "de". Both
        // map to "deu", which must appear once.
        if (!code.isEmpty() && !codes.contains(code) && hasTrainedData(tessdataDir, code))
            codes.append(code);
    }
    return codes.join(QLatin1Char('+'));
}

double recognitionScale(QSize size)
{
    // Widened before multiplying, so that large dimensions do not overflow int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= smallImagePixels)
        return 2;
    if (pixels <= largeImagePixels)
        return 1;
    // The root is taken because the factor applies to both sides: 7680 × 4320 has four times the
    // allowed pixels, so it gives 0.5 and a 3840 × 2160 image.
    return std::sqrt(double(largeImagePixels) / double(pixels));
}

QImage recognitionImage(const QImage &decoded, double scale)
{
    if (decoded.isNull())
        return {};
    QImage flat = decoded;
    if (flat.hasAlphaChannel()) {
        flat = QImage(decoded.size(), QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before the transparent image is
        // drawn over it.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, decoded);
    }
    // Tesseract reads dark text on a light background; on a dark one it tries every line a second
    // time inverted, which takes half as long again as reading the inverted image once.
    if (hasDarkBackground(flat))
        flat.invertPixels();
    // Each side is kept at one pixel or more, as a very thin image could otherwise round to zero
    // and become null.
    if (scale != 1) {
        const QSize size(std::max(1, int(std::lround(flat.width() * scale))),
                         std::max(1, int(std::lround(flat.height() * scale))));
        flat = flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return flat.convertToFormat(flat.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

std::unique_ptr<TextRecognizer> makeTesseractRecognizer(const QString &tessdataDir, const QString &languages,
                                                        std::optional<double> scale)
{
    return std::make_unique<TesseractRecognizer>(tessdataDir, languages, scale);
}

std::unique_ptr<TextRecognizer> makeTesseractRecognizer()
{
    // Without trained data both strings are empty. The recogniser is still made, never null, and
    // its recognitions return an empty text.
    const QString dir = tessdataDirectory();
    return makeTesseractRecognizer(dir, recognitionLanguages(dir, QLocale::system().uiLanguages()));
}

QString recognizeText(const QByteArray &imageData)
{
    const std::atomic<bool> never{false};
    return makeTesseractRecognizer()->recognize(imageData, never);
}

} // namespace tesserine
