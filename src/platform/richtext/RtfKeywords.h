// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QtGlobal>
#include <string_view>

namespace tesserine::richtext {

// The control words the RTF reader knows, by what they do.
enum class Kw : quint8 {
    Unknown,
    SkipDestination,
    FontTable,
    ColorTable,
    Picture,
    ShapePicture,
    Field,
    FieldInstruction,
    FieldResult,
    NeXTGraphic,
    Par,
    Line,
    Tab,
    Cell,
    Char, // a named character; the value is in the table
    Uc,
    U,
    Bin,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    FontCharset,
    FontCodePage,
    Font,
    Plain,
    Pard,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    FontSizeMilli,
    Foreground,
    Background,
    Super,
    Sub,
    NoSuperSub,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    SpaceBefore,
    SpaceAfter,
    LeftIndent,
    FirstIndent,
    TabStop,
    PngBlip,
    JpegBlip,
    OtherBlip,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    Red,
    Green,
    Blue,
    Width,
    Height,
};

struct KeywordInfo {
    Kw kind;
    char16_t value = 0; // the character of Kw::Char, the underline style of Kw::Underline
};

// The keyword's entry, or none for a control word the reader does not know.
const KeywordInfo *findKeyword(std::string_view word);

// What a control word does in body text. Every keyword is named here, so a new one cannot be
// left out without a warning.
enum class TextWordGroup : quint8 { Ignored, Destination, Character, CodePage, Paragraph, Format };

constexpr TextWordGroup textWordGroup(Kw kind)
{
    switch (kind) {
    case Kw::FontTable:
    case Kw::ColorTable:
    case Kw::Picture:
    case Kw::Field:
    case Kw::FieldResult:
    case Kw::NeXTGraphic:
        return TextWordGroup::Destination;
    case Kw::Par:
    case Kw::Line:
    case Kw::Tab:
    case Kw::Cell:
    case Kw::Char:
        return TextWordGroup::Character;
    case Kw::Ansi:
    case Kw::Mac:
    case Kw::Pc:
    case Kw::Pca:
    case Kw::AnsiCodePage:
        return TextWordGroup::CodePage;
    case Kw::Pard:
    case Kw::AlignLeft:
    case Kw::AlignCenter:
    case Kw::AlignRight:
    case Kw::AlignJustify:
    case Kw::SpaceBefore:
    case Kw::SpaceAfter:
    case Kw::LeftIndent:
    case Kw::FirstIndent:
    case Kw::TabStop:
        return TextWordGroup::Paragraph;
    case Kw::Font:
    case Kw::Plain:
    case Kw::Bold:
    case Kw::Italic:
    case Kw::Underline:
    case Kw::UnderlineNone:
    case Kw::Strike:
    case Kw::FontSize:
    case Kw::FontSizeMilli:
    case Kw::Foreground:
    case Kw::Background:
    case Kw::Super:
    case Kw::Sub:
    case Kw::NoSuperSub:
        return TextWordGroup::Format;
    // Handled before the destination is looked at, or meaningful only in another destination.
    case Kw::Unknown:
    case Kw::SkipDestination:
    case Kw::ShapePicture:
    case Kw::FieldInstruction:
    case Kw::Uc:
    case Kw::U:
    case Kw::Bin:
    case Kw::FontCharset:
    case Kw::FontCodePage:
    case Kw::PngBlip:
    case Kw::JpegBlip:
    case Kw::OtherBlip:
    case Kw::PicW:
    case Kw::PicH:
    case Kw::PicWGoal:
    case Kw::PicHGoal:
    case Kw::PicScaleX:
    case Kw::PicScaleY:
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
    case Kw::Width:
    case Kw::Height:
        return TextWordGroup::Ignored;
    }
    return TextWordGroup::Ignored;
}

} // namespace tesserine::richtext
