#pragma once
// The readable text forms of binary records (films, preview menus): one named
// field a line with its values in the order the file stores them, blocks of
// fields under a heading line ("track image", "button"). Strings are quoted
// game strings (core/source_text.hpp); colours are $BBGGRR; small enumerations
// are words; a float that is not a number is written as its bits, so that
// the very same bytes come back. A writer and a reader that a record's own
// field description drives as a visitor:
//   Ints(name, {int32_t*...}), Colours(name, {int32_t*...}),
//   Bytes(name, {uint8_t*...}), Words(name, {uint8_t*...}, words),
//   Floats(name, {double*...}), Str(name, std::string&)
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

using TFieldWords = std::span<const char* const>;

// Writes the fields of one block, indented.
struct TFieldTextWriter {
    std::string& out;
    std::string indent = "  ";

    void Ints(const char* name, std::initializer_list<int32_t*> v);
    void Colours(const char* name, std::initializer_list<int32_t*> v);
    void Bytes(const char* name, std::initializer_list<uint8_t*> v);
    // A value with a word of its own is written as the word, others as numbers.
    void Words(const char* name, std::initializer_list<uint8_t*> v, TFieldWords words);
    void Floats(const char* name, std::initializer_list<double*> v);
    void Str(const char* name, std::string& v);

  private:
    void Line(const char* name, const std::string& values);
};

struct TFieldToken {
    std::string text;
    bool quoted = false;
};

// A source read line by line; blank lines and comments ("#") are passed
// over. Every mistake names the source and the line.
class TFieldTextReader {
  public:
    TFieldTextReader(std::string_view text, std::string name)
        : text_(text), name_(std::move(name)) {}

    // The next line with content: its first word and the values after it.
    bool Next(std::string& key, std::vector<TFieldToken>& values);
    int LineNumber() const { return line_; }
    const std::string& Name() const { return name_; }

    [[noreturn]] void Fail(int line, const std::string& what) const;
    int32_t Int(const TFieldToken& t, int line) const;
    uint8_t Byte(const TFieldToken& t, int line) const;
    double Float(const TFieldToken& t, int line) const;
    std::string Str(const TFieldToken& t, int line) const;

  private:
    std::string_view text_;
    std::string name_;
    size_t pos_ = 0;
    int line_ = 0;
};

// The lines of one block by name, filled into a record by its visitor; a
// field left out keeps the record's value.
class TFieldBlock {
  public:
    explicit TFieldBlock(const TFieldTextReader& reader) : reader_(reader) {}

    // Takes a line of the block; a name given twice is a mistake.
    void Add(const std::string& key, std::vector<TFieldToken> values, int line);
    bool Has(const std::string& key) const { return lines_.count(key) != 0; }
    // The values of a line no visitor reads (a kind's extra bits), marked used.
    const std::vector<TFieldToken>* Take(const std::string& key, int* line = nullptr);
    // Fails at the first line no visitor asked for, saying `what` of it
    // ("is not a field of a box track in films of version 101").
    void CheckUsed(const std::string& what) const;

    void Ints(const char* name, std::initializer_list<int32_t*> v);
    void Colours(const char* name, std::initializer_list<int32_t*> v) { Ints(name, v); }
    void Bytes(const char* name, std::initializer_list<uint8_t*> v);
    void Words(const char* name, std::initializer_list<uint8_t*> v, TFieldWords words);
    void Floats(const char* name, std::initializer_list<double*> v);
    void Str(const char* name, std::string& s);

  private:
    struct Entry {
        int line = 0;
        std::vector<TFieldToken> values;
        bool used = false;
    };
    // The line of that name, checked to hold `count` values; null when absent.
    Entry* Find(const char* name, size_t count);
    const TFieldTextReader& reader_;
    std::map<std::string, Entry> lines_;
};

}  // namespace mivo
