// A console reporter that prints as usual and then hands a summary the
// median of each benchmark's repetitions (--benchmark_repetitions), real and
// processor time, by "function" or "function/args": one slow or fast
// repetition does not make a figure. With only aggregates reported the
// library's own medians are taken.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench_median {

struct Medians {
    std::map<std::string, double> real, cpu;

    // The benchmark's median real time, null when it did not run.
    const double *Real(const std::string &name) const { return Find(real, name); }
    const double *Cpu(const std::string &name) const { return Find(cpu, name); }

  private:
    static const double *Find(const std::map<std::string, double> &m, const std::string &name) {
        const auto it = m.find(name);
        return it == m.end() ? nullptr : &it->second;
    }
};

class Reporter : public benchmark::ConsoleReporter {
  public:
    explicit Reporter(std::function<void(const Medians &)> summary) : m_summary(std::move(summary)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Iteration) {
                m_real[name].push_back(r.GetAdjustedRealTime());
                m_cpu[name].push_back(r.GetAdjustedCPUTime());
            } else if (r.aggregate_name == "median") {
                m_given.real[name] = r.GetAdjustedRealTime();
                m_given.cpu[name] = r.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        Medians m = m_given;
        for (auto &[name, times] : m_real)
            m.real[name] = Median(times);
        for (auto &[name, times] : m_cpu)
            m.cpu[name] = Median(times);
        m_summary(m);
    }

  private:
    static double Median(std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    std::function<void(const Medians &)> m_summary;
    std::map<std::string, std::vector<double>> m_real, m_cpu;
    Medians m_given;
};

// A benchmark program's main: runs what the command line asks, then the
// summary.
inline int Main(int argc, char **argv, std::function<void(const Medians &)> summary) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter(std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_median
