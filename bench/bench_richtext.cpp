// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Throughput of the rich text codec on a text-heavy document of about 1 MB; the reader's text-only
// path has a budget of 50 MB/s.
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace tesserine;

namespace {

// Paragraphs of prose with the mix of runs a word processor writes: bold and coloured words, an
// accented letter and a \u escape now and then, lines ended the way Cocoa ends them.
QByteArray textHeavyRtf(qsizetype targetSize, int formattingEvery)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;"
                     "\\f1\\fswiss\\fcharset0 Helvetica-Bold;}\n{\\colortbl;\\red255\\green255\\blue255;"
                     "\\red200\\green20\\blue20;}\n\\pard\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 ";
    const char *words[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                           "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                           "incididunt", "ut",    "labore", "et",  "dolore",  "magna"};
    int n = 0;
    while (rtf.size() < targetSize) {
        for (int sentence = 0; sentence < 6; ++sentence) {
            for (int w = 0; w < 14; ++w, ++n) {
                if (n % formattingEvery == 0)
                    rtf += "\n\\f1\\b " + QByteArray(words[n % 18]) + "\n\\f0\\b0 ";
                else if (n % (formattingEvery + 16) == 0)
                    rtf += "\\cf2 " + QByteArray(words[n % 18]) + "\\cf0 ";
                else if (n % 61 == 0)
                    rtf += "caf\\'e9 ";
                else if (n % 71 == 0)
                    rtf += "\\uc0\\u8364 ";
                else
                    rtf += QByteArray(words[n % 18]) + ' ';
            }
            rtf += ". ";
        }
        rtf += "\\\n";
    }
    rtf += "}";
    return rtf;
}

// A bold or coloured word about every 20 words (a richly formatted page) ...
const QByteArray &sample()
{
    static const QByteArray data = textHeavyRtf(1024 * 1024, 37);
    return data;
}

// ... and about one in 300 words (prose with the odd emphasis).
const QByteArray &sparseSample()
{
    static const QByteArray data = textHeavyRtf(1024 * 1024, 311);
    return data;
}

void BM_readRtf(benchmark::State &state)
{
    const QByteArray &data = sample();
    for (auto _ : state) {
        auto document = readRtf(data);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_readRtf)->Unit(benchmark::kMillisecond);

void BM_readRtfSparse(benchmark::State &state)
{
    const QByteArray &data = sparseSample();
    for (auto _ : state) {
        auto document = readRtf(data);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_readRtfSparse)->Unit(benchmark::kMillisecond);

// The text-only path capture uses, over the same inputs.
void BM_readRichPlainText(benchmark::State &state)
{
    const QByteArray &data = sample();
    for (auto _ : state) {
        auto text = readRichPlainText(data, false);
        benchmark::DoNotOptimize(text->size());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_readRichPlainText)->Unit(benchmark::kMillisecond);

void BM_readRichPlainTextSparse(benchmark::State &state)
{
    const QByteArray &data = sparseSample();
    for (auto _ : state) {
        auto text = readRichPlainText(data, false);
        benchmark::DoNotOptimize(text->size());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_readRichPlainTextSparse)->Unit(benchmark::kMillisecond);

void BM_writeRtf(benchmark::State &state)
{
    const auto document = readRtf(sample());
    qsizetype written = 0;
    for (auto _ : state) {
        const QByteArray out = writeRtf(*document);
        written = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["output_bytes"] = double(written);
}
BENCHMARK(BM_writeRtf)->Unit(benchmark::kMillisecond);

void BM_plainRendering(benchmark::State &state)
{
    const auto document = readRtf(sample());
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRendering(*document).size());
    state.SetBytesProcessed(state.iterations() * sample().size());
}
BENCHMARK(BM_plainRendering)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
