// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "RtfKeywords.h"

#include <QTextCharFormat>

#include <unordered_map>

namespace tesserine::richtext {

// Tells the RTF reader what to do with a control word, given without its backslash and parameter.
// One hash table is built on the first call from four lists: words whose group is skipped, words
// that need a kind alone, words that stand for one character, and underline words that carry a
// style. Later calls are a single case-sensitive lookup. An unknown or empty word gives nullptr. A
// returned pointer stays valid until the program ends, because the table is static and is not
// changed once built.
const KeywordInfo *findKeyword(std::string_view word)
{
    // The keys are views of string literals, which live as long as the program, so no text is
    // copied. C++ runs the initialiser of a local static once, even when several threads make the
    // first call together.
    static const std::unordered_map<std::string_view, KeywordInfo> table = [] {
        std::unordered_map<std::string_view, KeywordInfo> t;
        // Groups opened by these words hold nothing for the body text. The reader switches to
        // Dest::Skip, and everything up to the closing brace is dropped. "nonshppict" is here
        // because it repeats, for older readers, a picture that "shppict" already holds.
        for (const char *name : {"stylesheet",   "info",
                                 "listtable",    "listoverridetable",
                                 "revtbl",       "rsidtbl",
                                 "header",       "headerl",
                                 "headerr",      "headerf",
                                 "footer",       "footerl",
                                 "footerr",      "footerf",
                                 "footnote",     "annotation",
                                 "ftnsep",       "ftnsepc",
                                 "ftncn",        "aftnsep",
                                 "aftnsepc",     "aftncn",
                                 "nonshppict",   "object",
                                 "xe",           "tc",
                                 "txe",          "rxe",
                                 "comment",      "template",
                                 "filetbl",      "pgdsctbl",
                                 "themedata",    "colorschememapping",
                                 "latentstyles", "datastore",
                                 "xmlnstbl",     "generator",
                                 "userprops",    "docvar",
                                 "bkmkstart",    "bkmkend",
                                 "atnid",        "atnauthor",
                                 "atndate",      "atnref",
                                 "atrfstart",    "atrfend",
                                 "datafield",    "formfield",
                                 "fldtype",      "expandedcolortbl",
                                 "pn",           "pnseclvl",
                                 "do",           "shp",
                                 "shpinst",      "sp",
                                 "sn",           "sv",
                                 "private",      "mmathPr",
                                 "passwordhash", "listpicture",
                                 "password",     "protusertbl"})
            t.emplace(name, KeywordInfo{Kw::SkipDestination});
        // Several words share a kind where the reader makes no difference between them. "sect",
        // "page" and "row" all end a paragraph, and "cell" acts as a tab, so a row with cells a
        // and b reads as a, tab, b, tab, paragraph end.
        const std::pair<const char *, Kw> plain[] = {
            {"fonttbl", Kw::FontTable},
            {"colortbl", Kw::ColorTable},
            {"pict", Kw::Picture},
            {"shppict", Kw::ShapePicture},
            {"field", Kw::Field},
            {"fldinst", Kw::FieldInstruction},
            {"fldrslt", Kw::FieldResult},
            {"NeXTGraphic", Kw::NeXTGraphic},
            {"par", Kw::Par},
            {"sect", Kw::Par},
            {"page", Kw::Par},
            {"row", Kw::Par},
            {"nestrow", Kw::Par},
            {"line", Kw::Line},
            {"tab", Kw::Tab},
            {"cell", Kw::Cell},
            {"nestcell", Kw::Cell},
            {"uc", Kw::Uc},
            {"u", Kw::U},
            {"bin", Kw::Bin},
            {"ansi", Kw::Ansi},
            {"mac", Kw::Mac},
            {"pc", Kw::Pc},
            {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCodePage},
            {"fcharset", Kw::FontCharset},
            {"cpg", Kw::FontCodePage},
            {"f", Kw::Font},
            {"plain", Kw::Plain},
            {"pard", Kw::Pard},
            {"b", Kw::Bold},
            {"i", Kw::Italic},
            {"ulnone", Kw::UnderlineNone},
            {"strike", Kw::Strike},
            {"striked", Kw::Strike},
            {"fs", Kw::FontSize},
            {"fsmilli", Kw::FontSizeMilli},
            {"cf", Kw::Foreground},
            {"cb", Kw::Background},
            {"highlight", Kw::Background},
            {"chcbpat", Kw::Background},
            {"super", Kw::Super},
            {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub},
            {"ql", Kw::AlignLeft},
            {"qc", Kw::AlignCenter},
            {"sb", Kw::SpaceBefore},
            {"sa", Kw::SpaceAfter},
            {"li", Kw::LeftIndent},
            {"fi", Kw::FirstIndent},
            {"tx", Kw::TabStop},
            {"qr", Kw::AlignRight},
            {"qj", Kw::AlignJustify},
            {"pngblip", Kw::PngBlip},
            {"jpegblip", Kw::JpegBlip},
            {"emfblip", Kw::OtherBlip},
            {"wmetafile", Kw::OtherBlip},
            {"macpict", Kw::OtherBlip},
            {"dibitmap", Kw::OtherBlip},
            {"wbitmap", Kw::OtherBlip},
            {"pmmetafile", Kw::OtherBlip},
            {"picw", Kw::PicW},
            {"pich", Kw::PicH},
            {"picwgoal", Kw::PicWGoal},
            {"pichgoal", Kw::PicHGoal},
            {"picscalex", Kw::PicScaleX},
            {"picscaley", Kw::PicScaleY},
            {"red", Kw::Red},
            {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"width", Kw::Width},
            {"height", Kw::Height},
        };
        // emplace keeps an entry that is already there. A word put into two lists would therefore
        // keep the meaning from the list that is inserted first.
        for (const auto &[name, kind] : plain)
            t.emplace(name, KeywordInfo{kind});
        // Each value is one UTF-16 unit that the reader emits as body text, so a character outside
        // the Basic Multilingual Plane cannot be added here.
        const std::pair<const char *, char16_t> chars[] = {
            {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},  {"lquote", 0x2018},  {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
            {"zwj", 0x200D},       {"zwnj", 0x200C},      {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"zwbo", 0x200B},
        };
        for (const auto &[name, ch] : chars)
            t.emplace(name, KeywordInfo{Kw::Char, ch});
        using U = QTextCharFormat::UnderlineStyle;
        const std::pair<const char *, U> underlines[] = {
            {"ul", U::SingleUnderline},
            {"ulw", U::SingleUnderline},
            {"uldb", U::SingleUnderline},
            {"ulth", U::SingleUnderline},
            {"uld", U::DotLine},
            {"ulthd", U::DotLine},
            {"uldash", U::DashUnderline},
            {"ulldash", U::DashUnderline},
            {"ulthdash", U::DashUnderline},
            {"ulthldash", U::DashUnderline},
            {"uldashd", U::DashDotLine},
            {"ulthdashd", U::DashDotLine},
            {"uldashdd", U::DashDotDotLine},
            {"ulthdashdd", U::DashDotDotLine},
            {"ulwave", U::WaveUnderline},
            {"ulhwave", U::WaveUnderline},
            {"ululdbwave", U::WaveUnderline},
        };
        // The style travels as a number in the same field as a character. formatWord narrows it to
        // quint8 and buildFormat casts it back, so it must fit in 8 bits; 0 is kept to mean no
        // underline.
        for (const auto &[name, style] : underlines)
            t.emplace(name, KeywordInfo{Kw::Underline, static_cast<char16_t>(style)});
        return t;
    }();
    const auto found = table.find(word);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace tesserine::richtext
