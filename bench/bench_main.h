// A benchmark main that runs inside a QCoreApplication, since posted events need one
// (bench_widgets_main.h has the one for benchmarks that make widgets).
#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

// Keeps the engine's info lines out of the benchmark tables.
inline void luma_bench_quiet_log(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

template <typename Application>
int luma_bench_main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    qInstallMessageHandler(luma_bench_quiet_log);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define LUMA_BENCHMARK_MAIN()                                                                  \
    int main(int argc, char** argv) { return luma_bench_main<QCoreApplication>(argc, argv); }
