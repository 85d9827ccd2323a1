// Parsing a day of busy Twitch chat (the generated corpus, one line per message) against the
// floor of reading the same lines: splitting each at its spaces into views.
#include "bench_main.h"
#include "irc_message.h"

#include <QFile>

#include <vector>

namespace {

// The file is read once into a static array, and the returned views point into it, so they stay
// valid for every benchmark. Lines end at CRLF; a final line without one ends at the end of the
// file. For "a\r\nb\r\n" (6 bytes), the loop gives "a" and "b", then stops at 6, so no empty line
// follows.
std::vector<QByteArrayView> corpus_lines()
{
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(LUMA_IRC_CORPUS));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", LUMA_IRC_CORPUS);
        return file.readAll();
    }();
    std::vector<QByteArrayView> lines;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0)
            end = bytes.size();
        lines.push_back(QByteArrayView(bytes).sliced(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Reports the CPU time per line (shown as "…ns").
void per_line(benchmark::State& state, size_t lines)
{
    // With kIsIterationInvariantRate the count is multiplied by the iterations and divided by the
    // time; kInvert turns that into time per line.
    state.counters["per_line"] = benchmark::Counter(
        double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseCorpus(benchmark::State& state)
{
    // Lines are split before the timed loop, so only parsing is measured.
    const std::vector<QByteArrayView> lines = corpus_lines();
    for (auto _ : state) {
        for (const QByteArrayView line : lines) {
            auto message = twitch::IrcMessage::parse(line);
            benchmark::DoNotOptimize(message);
        }
    }
    per_line(state, lines.size());
}
// A whole corpus takes milliseconds, not nanoseconds.
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

void BM_SplitAtSpacesBaseline(benchmark::State& state)
{
    const std::vector<QByteArrayView> lines = corpus_lines();
    std::vector<QByteArrayView> words;
    for (auto _ : state) {
        for (const QByteArrayView line : lines) {
            // clear keeps the capacity, so after the first lines the vector does not allocate.
            words.clear();
            // With <=, a trailing space gives a final empty word, and an empty line gives one
            // empty word. For "a ", the words are "a" and "", and the loop stops at 3.
            for (qsizetype at = 0; at <= line.size();) {
                qsizetype space = line.indexOf(' ', at);
                if (space < 0)
                    space = line.size();
                words.push_back(line.sliced(at, space - at));
                at = space + 1;
            }
            benchmark::DoNotOptimize(words.data());
        }
    }
    per_line(state, lines.size());
}
BENCHMARK(BM_SplitAtSpacesBaseline)->Unit(benchmark::kMillisecond);

} // namespace

LUMA_BENCHMARK_MAIN();
