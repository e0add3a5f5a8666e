// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace tesserine {

namespace {

// Turns symbol names into characters of an icon font and supplies the font to draw them with.
// symbolGlyph and hasSymbol read one constant table, while symbolFont asks symbolFontFamily, which
// loads the font file once and remembers the family. The two halves are independent: a name can
// have a glyph although the font is not installed. Text from symbolGlyph is meant to be drawn with
// symbolFont, since its code points lie in Unicode's private use area and have no standard shape.
const QHash<QString, char16_t> &symbolTable()
{
    // Built on the first call and constant afterwards. Names match exactly, including case. Some
    // share a glyph, so "pin" and "pin.fill" look the same, as do "gear" and "gearshape". The code
    // points fit one char16_t, which lets symbolGlyph build its result from a single QChar; one
    // above 0xffff would need another value type.
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("square.grid.3x2"), 0xe9b0},             // grid_view
        {QStringLiteral("trash"), 0xe872},                       // delete
        {QStringLiteral("app.grid.2x2.topleft.filled"), 0xe5c3}, // apps
        {QStringLiteral("gearshape"), 0xe8b8},                   // settings
        {QStringLiteral("gear"), 0xe8b8},
        {QStringLiteral("checkmark.fill"), 0xe86c},   // check_circle
        {QStringLiteral("checkmark"), 0xe5ca},        // check
        {QStringLiteral("doc"), 0xe873},              // description
        {QStringLiteral("doc.on.doc"), 0xe14d},       // content_copy
        {QStringLiteral("doc.on.clipboard"), 0xe14f}, // content_paste
        {QStringLiteral("doc.plaintext"), 0xef42},    // article
        {QStringLiteral("pin.fill"), 0xf10d},         // push_pin
        {QStringLiteral("pin"), 0xf10d},
        {QStringLiteral("xmark"), 0xe5cd},           // close
        {QStringLiteral("pencil.line"), 0xe3c9},     // edit
        {QStringLiteral("textformat"), 0xe262},      // text_fields
        {QStringLiteral("text.viewfinder"), 0xe5fa}, // document_scanner
        {QStringLiteral("paintpalette"), 0xe40a},    // palette
        {QStringLiteral("bold"), 0xe238},
        {QStringLiteral("italic"), 0xe23f},
        {QStringLiteral("underline"), 0xe249},
        {QStringLiteral("strikethrough"), 0xe246},
        {QStringLiteral("rectangle.stack"), 0xe1a1},    // inventory_2
        {QStringLiteral("square.stack.3d.up"), 0xe53b}, // layers
        {QStringLiteral("eye.slash"), 0xe8f5},          // visibility_off
        {QStringLiteral("eye.slash.circle"), 0xe8f5},
        {QStringLiteral("info.circle"), 0xe88e},          // info
        {QStringLiteral("questionmark.circle"), 0xe887},  // help
        {QStringLiteral("arrow.up.right"), 0xe89e},       // open_in_new
        {QStringLiteral("arrow.uturn.backward"), 0xe166}, // undo
        {QStringLiteral("arrow.uturn.forward"), 0xe15a},  // redo
        {QStringLiteral("plus.magnifyingglass"), 0xe8ff}, // zoom_in
        {QStringLiteral("star"), 0xe83a},                 // star_border
        {QStringLiteral("star.fill"), 0xe838},            // star
        {QStringLiteral("mic"), 0xe029},
        {QStringLiteral("scissors"), 0xe14e},                           // content_cut
        {QStringLiteral("minus"), 0xe15b},                              // remove
        {QStringLiteral("power"), 0xe8ac},                              // power_settings_new
        {QStringLiteral("arrow.down.circle"), 0xf090},                  // download
        {QStringLiteral("arrow.clockwise"), 0xe5d5},                    // refresh
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xe5d0}, // fullscreen
        {QStringLiteral("selection.pin.in.out"), 0xe162},               // select_all
        {QStringLiteral("wrench.and.screwdriver"), 0xe869},             // build
        {QStringLiteral("face.smiling"), 0xe87c},                       // face
        {QStringLiteral("bubble.left"), 0xe0cb},                        // chat_bubble_outline
        {QStringLiteral("person.crop.circle"), 0xe853},                 // account_circle
        {QStringLiteral("book"), 0xea19},                               // menu_book
        {QStringLiteral("rectangle.on.rectangle.slash"), 0xf023},       // hide_source
        {QStringLiteral("rectangle.split.3x1"), 0xe8f1},                // view_quilt
        {QStringLiteral("internaldrive"), 0xe1db},                      // storage
        {QStringLiteral("washer"), 0xe54a},                             // local_laundry_service
    };
    return table;
}

// Where the Debian package puts the font. On a system without this file, symbolFontFamily looks
// for an installed family instead.
const char *const fontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

} // namespace

QString symbolGlyph(const QString &symbolName)
{
    const auto it = symbolTable().constFind(symbolName);
    // An unknown name gives an empty string, so a misspelt symbol shows nothing rather than a
    // wrong icon. "trash" gives the one-character string U+E872.
    if (it == symbolTable().constEnd())
        return QString();
    return QString(QChar(*it));
}

// Tells whether the table has the name, not whether the font that draws it is present.
bool hasSymbol(const QString &symbolName)
{
    return symbolTable().contains(symbolName);
}

QString symbolFontFamily()
{
    // The lambda runs once, so the file is registered a single time. Its result is kept even when
    // empty, so a font installed later is noticed only after a restart. QFontDatabase needs a
    // QGuiApplication, which must exist before the first call.
    static const QString family = [] {
        const QString path = QString::fromLatin1(fontPath);
        if (QFile::exists(path)) {
            const int id = QFontDatabase::addApplicationFont(path);
            // When loading fails the id is -1, for which Qt returns no families, so control falls
            // through to the search by name below.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        return QFontDatabase::families().contains(QStringLiteral("Material Icons")) ? QStringLiteral("Material Icons")
                                                                                    : QString();
    }();
    return family;
}

QFont symbolFont(int pixelSize)
{
    // With an empty family, Qt picks a default font, so the icons are not drawn as intended.
    QFont font(symbolFontFamily());
    // Must be above zero; Qt ignores other sizes with a warning.
    font.setPixelSize(pixelSize);
    // Keeps Qt from filling a missing glyph from another font, where the same private code point
    // may be an unrelated picture.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace tesserine
