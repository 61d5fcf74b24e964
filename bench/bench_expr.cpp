// Speed of compiled expressions: loop-body expressions run again and again
// (items = operations executed), and the run-time compiler on a 200-character
// expression.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "data/streams.hpp"
#include "script/build_parser.hpp"
#include "script/mivo_parser.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

using namespace mivo;
using namespace mivo::script;

namespace {

// Compiles the text once up front; a failed compile throws with the compiler's own message, so a
// mistyped benchmark expression stops with that message instead of timing a parser with nothing in
// it.
TMivoParser Compile(const std::string& text) {
    TMivoParser parser;
    std::string error;
    if (!CompileExpression(text, parser, &error)) throw std::runtime_error(error);
    return parser;
}

// Only the variables named here exist, so benchmark expressions may use just i, b, s, name, a and
// v0 to v299; the 300 fillers make each lookup search a collection of realistic size.
void RunExpression(benchmark::State& state, const std::string& text) {
    TParamCollection vars;
    TSysFuncMan funcs(vars);
    // A collection of a realistic size: a few hundred game variables.
    for (int k = 0; k < 300; ++k)
        vars.VarNew("v" + std::to_string(k), PT_INT, VarScope::Global, nullptr);
    vars.VarNew("i", PT_INT, VarScope::Global, nullptr);
    vars.VarNew("b", PT_BOOL, VarScope::Global, nullptr);
    vars.VarNew("s", PT_STR, VarScope::Global, nullptr);
    vars.VarNew("name", PT_STR, VarScope::Global, nullptr).P().SetStr("Mivo");
    // Giving a the dimensions 16 × 16 keeps the element written by BM_ArrayWrite, a[3, 5], inside
    // the array.
    vars.VarNew("a", PT_INT, VarScope::Global, nullptr).P().SetDims({16, 16});
    TMivoParser parser = Compile(text);
    // The operation count is read once from the compiled program, so items processed means
    // operations run, not expressions.
    int64_t ops = static_cast<int64_t>(parser.Operations().size());
    // The same parser and variables are reused on every iteration, so state carries over; in
    // BM_Increment, i grows by one on each run.
    for (auto _ : state) {
        parser.Execute(funcs);
        benchmark::DoNotOptimize(parser.Result());
    }
    // Only the error left by the last run is checked, after timing; a failed run then marks the
    // benchmark skipped instead of reporting a misleading time.
    if (!parser.LastError().empty()) state.SkipWithError(parser.LastError().c_str());
    state.SetItemsProcessed(state.iterations() * ops);
    state.counters["ops/expr"] = static_cast<double>(ops);
}

void BM_Increment(benchmark::State& state) {
    RunExpression(state, "i = i + 1");
}
void BM_Compare(benchmark::State& state) {
    RunExpression(state, "b = i < 1000");
}
void BM_StringJoin(benchmark::State& state) {
    RunExpression(state, "s = name ++ \"-san\"");
}
void BM_ArrayWrite(benchmark::State& state) {
    RunExpression(state, "a[3, 5] = i");
}

void BM_Compile200(benchmark::State& state) {
    const std::string text =
        "s = IntToStr(Max(a[1, 2] * 3 + (i - 4) / 2, Abs(i % 7 - 3)), 4) ++ \"/\" ++ "
        "Copy(name, 1 + (i & 3), Length(name) - 1) ++ \"(\" ++ JCopy(\"a,b\", 1, 2) ++ \")\" ++ "
        "IntToHex((v1 << 2) | (v2 >> 1) ^ 255, 8)";
    // A fresh builder on each iteration means no state from an earlier build is reused, and the
    // bytes-processed figure gives source characters compiled per second.
    for (auto _ : state) {
        TBuildMivoParser build;
        build.Build(text);
        benchmark::DoNotOptimize(build.Operations().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["chars"] = static_cast<double>(text.size());
}

// The compiler on the longest source it takes, in the shapes that once made
// it rescan the text for every piece: signs, groups, calls and elements
// nested as deep as the length allows, and long flat chains.
std::string LongestOfShape(int shape) {
    // Eight characters below the limit leaves room for the "x = " prefix and the final "1"; with
    // "Abs(" and ")", k = n / 5 and the text is 4 + 5k + 1 ≤ n + 5 characters, still under the
    // limit.
    const size_t n = TBuildMivoParser::kMaxSourceLength - 8;
    auto nest = [&](const std::string& open, const std::string& close) {
        const size_t k = n / (open.size() + close.size());
        std::string s = "x = ";
        for (size_t i = 0; i < k; ++i) s += open;
        s += "1";
        for (size_t i = 0; i < k; ++i) s += close;
        return s;
    };
    switch (shape) {
        case 0:
            // Length is 4 + (n − 1) + 1 = n + 4, one unary minus per character.
            return "x = " + std::string(n - 1, '-') + "1";
        case 1:
            return nest("(", ")");
        case 2:
            return nest("-(", ")");
        case 3:
            return nest("Abs(", ")");
        case 4:
            return nest("a[", "]");
        case 5: {
            std::string s = "x = 1";
            while (s.size() + 2 < n) s += "+1";
            return s;
        }
        default: {
            std::string s = "x = (1)";
            while (s.size() + 4 < n) s += "+(1)";
            return s;
        }
    }
}

void BM_CompileLongest(benchmark::State& state) {
    // The names follow the switch cases 0 to 6, the last being the default; adding a shape means
    // changing the switch, this table and the DenseRange below together.
    static const char* const kShapes[] = {"signs",    "groups", "negated groups", "calls",
                                          "elements", "sum",    "sum of groups"};
    const std::string text = LongestOfShape(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TBuildMivoParser build;
        build.Build(text);
        benchmark::DoNotOptimize(build.Operations().data());
    }
    state.SetLabel(kShapes[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_Increment);
BENCHMARK(BM_Compare);
BENCHMARK(BM_StringJoin);
BENCHMARK(BM_ArrayWrite);
BENCHMARK(BM_Compile200);
BENCHMARK(BM_CompileLongest)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
