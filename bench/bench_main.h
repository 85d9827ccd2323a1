// A benchmark main that runs inside a QCoreApplication, since posted events need one.
#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#define LUMA_BENCHMARK_MAIN()                                                                  \
    int main(int argc, char** argv)                                                            \
    {                                                                                          \
        QCoreApplication app(argc, argv);                                                      \
        benchmark::Initialize(&argc, argv);                                                    \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                \
            return 1;                                                                          \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        return 0;                                                                              \
    }
