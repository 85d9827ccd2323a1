// A benchmark main for benchmarks that make widgets: a QApplication on the offscreen
// platform unless another is chosen.
#pragma once

#include "bench_main.h"

#include <QApplication>

#define LUMA_BENCHMARK_WIDGETS_MAIN()                                                          \
    int main(int argc, char** argv) { return luma_bench_main<QApplication>(argc, argv); }
