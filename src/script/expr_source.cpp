#include "script/expr_source.hpp"

#include <cstdio>
#include <map>

#include "data/streams.hpp"
#include "script/build_parser.hpp"
#include "script/mivo_parser.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

namespace mivo::script {

namespace {

// The text a temporary stands for, inlined wherever a later operation reads that temporary.
struct Piece {
    std::string text;
    bool composite = false;  // needs parentheses as an operand
};

// One rendering of an operand; false when it cannot be written as source.
bool Operand(const TCustomParam& p, const std::map<std::string, Piece>& temps, bool parens, std::string& out) {
    // For a variable operand, a temporary already rendered is inlined; a temporary name not yet
    // seen cannot be written, and any other name is used as it stands.
    if (auto* v = dynamic_cast<const TParamVar*>(&p)) {
        auto it = temps.find(v->Name);
        if (it == temps.end()) {
            if (IsTempName(v->Name)) return false;
            out = v->Name;
        } else {
            // Parentheses are added only when asked for and the piece is an operator expression,
            // so "a + b" becomes "(a + b)".
            out = parens && it->second.composite ? "(" + it->second.text + ")" : it->second.text;
        }
        return true;
    }
    switch (p.GetKind()) {
        case PT_INT: out = std::to_string(p.AsInt()); return true;
        case PT_FLOAT: {
            char b[64];
            // %.21Lg gives up to 21 significant digits; an exponent, nan or inf contains e, E or n
            // and cannot be written back, so the rendering fails.
            std::snprintf(b, sizeof b, "%.21Lg", p.AsFloat());
            out = b;
            if (out.find_first_of("eEn") != std::string::npos) return false;
            // A whole value such as 3 prints as "3"; appending ".0" makes it read back as a float
            // and not an integer.
            if (out.find('.') == std::string::npos) out += ".0";
            return true;
        }
        case PT_BOOL: out = p.AsBool() ? "TRUE" : "FALSE"; return true;
        case PT_STR: {
            std::string s = p.AsStr();
            // A quote or line break cannot appear inside a quoted literal, so such a string fails.
            if (s.find_first_of("\"\r\n") != std::string::npos) return false;
            out = "\"" + s + "\"";
            return true;
        }
        default: return false;
    }
}

// parens: composite operands in parentheses; negatives: "0 - x" as "-x"
// (the compiler makes the one of the other).
std::optional<std::string> Render(const TMivoParser& parser, bool parens, bool negatives) {
    std::map<std::string, Piece> temps;
    std::string statement;
    const auto& ops = parser.Operations();
    for (size_t i = 0; i < ops.size(); ++i) {
        const TOpeData& op = ops[i];
        std::vector<std::string> args;
        for (const auto& operand : op.Operands) {
            std::string t;
            if (!Operand(*operand, temps, parens, t)) return std::nullopt;
            args.push_back(std::move(t));
        }
        Piece piece;
        switch (op.Code) {
            case ocTo:
                if (args.size() != 1) return std::nullopt;
                piece.text = args[0];
                break;
            case ocFunc: {
                // A function number outside the system function table cannot be named.
                if (op.Function >= kSysFuncCount) return std::nullopt;
                std::string call = std::string(SysFunction(op.Function).name) + "(";
                for (size_t k = 0; k < args.size(); ++k) call += (k ? ", " : "") + args[k];
                piece.text = call + ")";
                break;
            }
            case ocDimTo: {
                if (args.size() < 2) return std::nullopt;
                // The first operand is the array and the rest are its indexes: operands a, 1, 2
                // give "a[1, 2]".
                std::string el = args[0] + "[";
                for (size_t k = 1; k < args.size(); ++k) el += (k > 1 ? ", " : "") + args[k];
                piece.text = el + "]";
                break;
            }
            default: {
                const char* sym = OpCodeSymbol(op.Code);
                if (!sym || !*sym || args.size() != 2) return std::nullopt;
                const TCustomParam& left = *op.Operands[0];
                // The shorthand applies only when the left side is the integer literal 0 and not a
                // variable. The result counts as composite only when the operand contains a space,
                // so "-x" is plain while "-(a + b)" is composite.
                if (negatives && std::string_view(sym) == "-" &&
                    !dynamic_cast<const TParamVar*>(&left) && left.GetKind() == PT_INT &&
                    left.AsInt() == 0) {
                    piece.text = "-" + args[1];
                    piece.composite = args[1].find(' ') != std::string::npos;
                    break;
                }
                // Every binary operator piece is composite, so it gets parentheses wherever it is
                // used as an operand and parens is on.
                piece.text = args[0] + " " + sym + " " + args[1];
                piece.composite = true;
            }
        }
        bool last = i + 1 == ops.size();
        // A result stored in a temporary other than ____arg is kept for inlining. If the last
        // operation writes such a temporary, there is no statement to return, so the rendering
        // fails.
        if (IsTempName(op.Dest) && op.Dest != "____arg") {
            temps[op.Dest] = piece;
            if (last) return std::nullopt;
        } else if (!last) {
            return std::nullopt;  // several statements: not written as one text
        } else if (op.Dest == "____arg") {
            statement = piece.text;
        } else {
            statement = op.Dest + " = " + piece.text;
        }
    }
    return statement;
}

}  // namespace

// The stored byte form, used as the key that a rendering must reproduce exactly.
std::string StoredForm(const TMivoParser& parser) {
    TMemoryStream s;
    parser.SaveToStream(s);
    return s.Bytes();
}

void CompileInto(const std::string& source, TMivoParser& out) {
    TBuildMivoParser build;
    build.Build(source);
    TMemoryStream s;
    build.SaveToStream(s);
    // The stream is rewound so that loading reads from the first byte just written.
    s.SetPosition(0);
    out.Clear();
    out.LoadFromStream(s);
}

std::optional<std::string> DecompileExpression(const TMivoParser& parser) {
    std::string want = StoredForm(parser);
    // An expression with no operations renders as empty text without any compile check.
    if (parser.Operations().empty()) return std::string();
    // The first rendering whose recompiled bytes match wins, tried with the negative shorthand
    // first and, within each, with parentheses first.
    for (bool negatives : {true, false})
        for (bool parens : {true, false}) {
            auto text = Render(parser, parens, negatives);
            if (!text) continue;
            try {
                TMivoParser again;
                CompileInto(*text, again);
                if (StoredForm(again) == want) return text;
            } catch (const std::exception&) {
            }
        }
    // No rendering reproduced the stored form.
    return std::nullopt;
}

}  // namespace mivo::script
