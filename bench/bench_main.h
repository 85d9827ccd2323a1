// A benchmark main that runs inside a QCoreApplication, since posted events need one.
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

#define LUMA_BENCHMARK_MAIN()                                                                  \
    int main(int argc, char** argv)                                                            \
    {                                                                                          \
        QCoreApplication app(argc, argv);                                                      \
        qInstallMessageHandler(luma_bench_quiet_log);                                         \
        benchmark::Initialize(&argc, argv);                                                    \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                \
            return 1;                                                                          \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        return 0;                                                                              \
    }
