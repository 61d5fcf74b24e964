/*
 * Rewrites messages for the command line by scanning them byte by byte against a table of known
 * Japanese phrases. Each match is replaced by its English followed by the original in brackets,
 * and bytes that match nothing are copied unchanged. Captions are handled separately, by exact
 * match against three fixed words.
 */
#include "core/message_text.hpp"

#include <cctype>
#include <utility>
#include <vector>

namespace mivo {

namespace {

// Both texts are UTF-8 literals, and the Japanese is matched by plain byte comparison.
struct Phrase {
    const char* japanese;
    const char* english;
};

// The Japanese messages of the player and its file readers, longest first
// where one holds another.
const Phrase kPhrases[] = {
    {"データファイルを作成することができません", "the save data file cannot be made"},
    {"標準フォントがインストールされていません", "the standard font is not installed"},
    {"このバージョンには対応していません", "this version is not supported"},
    {"インストールし直してください", "the game is not installed here; install it again"},
    {"<A>タグにHREF値がありません", "an <A> tag has no HREF"},
    {"識別コードを設定してください", "set the identification code"},
    {"スタートページがありません", "the start page is missing"},
    {"プロパティ指定が不正です", "bad property"},
    {"リビルドしてください",
     "the page is older than this player reads (version below 103); rebuild the game with its "
     "authoring tool"},
    {"ディスクを入れてください", "insert the game's disc"},
    {"プロジェクトがありません", "the project file is empty"},
    {"作業用ファイルが作れません", "a working file cannot be made"},
    {"コンポーネントがありません", "no such component"},
    {"リソースが見つかりません", "the resource is not found"},
    {"配列の添え字が不正です", "bad array index"},
    {"配列の添字が不正です", "bad array index"},
    {"検索する文字列が空です", "the text to search for is empty"},
    {"関数はこの環境では使えません", "function is not available on this system"},
    {"ファイルがありません", "the file is missing"},
    {"不正な変数の型です", "bad variable type"},
    {"変数の型があいません", "the variables' types differ"},
    {"変数名がありません", "no variable name"},
    {"変数が見つかりません", "no such variable"},
    {"引数の数が不正です", "wrong number of arguments"},
    {"関数名がありません", "no such function"},
    {"変数名が不正です", "bad variable name"},
    {"文字列が長すぎます", "the string is too long"},
    {"メモリが足りません", "not enough memory"},
    {"不正な変数です", "bad variable"},
    {"不正なコマンド", "unknown command code"},
    {"式が長すぎます", "the expression is too long"},
    {"スタックエラー", "stack error"},
    {"構文エラー", "syntax error"},
    {"エラー", "error"},
};

}  // namespace

std::string EnglishMessage(std::string_view message) {
    std::string out;
    // At each position the table is tried in order and the first match wins, which is why a longer
    // phrase such as 構文エラー has to come before エラー.
    for (size_t i = 0; i < message.size();) {
        // A CR LF pair becomes a single line end.
        if (message.compare(i, 2, "\r\n") == 0) {
            out += '\n';
            i += 2;
            continue;
        }
        const Phrase* found = nullptr;
        for (const Phrase& p : kPhrases)
            if (message.compare(i, std::char_traits<char>::length(p.japanese), p.japanese) == 0) {
                found = &p;
                break;
            }
        // A phrase in brackets already stands beside its English.
        if (!found || (i > 0 && message[i - 1] == '(')) {
            out += message[i++];
            continue;
        }
        // A space separates the English from a preceding colon, letter or digit. For example,
        // "mivo.zpb:ファイルがありません" gives "mivo.zpb: the file is missing (ファイルがありません)".
        if (!out.empty() &&
            (out.back() == ':' || std::isalnum(static_cast<unsigned char>(out.back()))))
            out += ' ';
        out += std::string(found->english) + " (" + found->japanese + ")";
        i += std::char_traits<char>::length(found->japanese);
    }
    return out;
}

std::string EnglishCaption(std::string_view caption) {
    // Only an exact, whole caption is translated; anything else, such as a game's name, is
    // returned unchanged.
    if (caption == "警告") return "warning (警告)";
    if (caption == "情報") return "information (情報)";
    if (caption == "確認") return "question (確認)";
    return std::string(caption);
}

}  // namespace mivo
