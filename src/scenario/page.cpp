/*
 * Reads and writes a page's byte form: a version, a result type, a table of per-code masks, then
 * each command. A command is stored as its raw code, a fixed header and the fields its CommandSpec
 * lists for that version. Load checks each count against the bytes left before allocating. It
 * keeps the mask table as stored, so Serialize writes it back unchanged, and copies the part that
 * fits into `masks`. On an Error the commands are cleared and a FormatError naming the page and
 * stream offset is raised; a page too old keeps its own error.
 */
#include "scenario/page.hpp"

#include "core/text_encoding.hpp"

#include <cstdio>

#include "data/streams.hpp"
#include "scenario/command.hpp"
#include "script/mivo_parser.hpp"

namespace mivo {

namespace {

// Counts in a page are checked against what is left before anything is made.
int32_t ReadCount(TStream& s, int64_t min_record, const char* what) {
    // A count n passes when it is not negative and n records of min_record bytes fit in what is
    // left. For example, 1000 commands at 11 bytes each need 11000 bytes. Dividing `left` keeps
    // the test from overflowing, and a min_record of 0 checks the sign only.
    int32_t n = ReadInt32(s);
    int64_t left = s.Size() - s.Position();
    if (n < 0 || (min_record > 0 && n > left / min_record)) throw FormatError(std::string("bad ") + what);
    return n;
}

std::unique_ptr<script::TMivoParser> ReadExpr(TStream& s) {
    auto p = std::make_unique<script::TMivoParser>();
    p->LoadFromStream(s);
    return p;
}

// Marks the field present so Serialize writes it back. Props has no count in the stream:
// page.HasProperty(code, b) alone decides which of the kPropertyCount expressions follow.
void ReadField(TStream& s, const FieldSpec& spec, CommandField& f, const TPage& page, int code) {
    f.present = true;
    switch (spec.kind) {
        case FieldKind::Str: f.str = ReadStr(s); break;
        case FieldKind::I32: f.num = ReadInt32(s); break;
        case FieldKind::U8: f.num = ReadByte(s); break;
        case FieldKind::Expr: f.expr = ReadExpr(s); break;
        case FieldKind::ExprList: {
            // Each expression is bounded as at least 4 bytes.
            int32_t n = ReadCount(s, 4, "expression count");
            for (int32_t i = 0; i < n; ++i) f.list.push_back(ReadExpr(s));
            break;
        }
        case FieldKind::Bytes: {
            // The block must fit in what is left before the string is sized to it.
            int32_t n = ReadCount(s, 1, "text block size");
            f.str.assign(static_cast<size_t>(n), '\0');
            s.ReadBuffer(f.str.data(), n);
            break;
        }
        case FieldKind::Props:
            for (int b = 0; b < kPropertyCount; ++b)
                if (page.HasProperty(code, b)) f.props.emplace_back(b, ReadExpr(s));
            break;
    }
}

// Mirrors ReadField. Props is written without a count, in stored order, so reading it back depends
// on HasProperty giving the same set.
void WriteField(TStream& s, const FieldSpec& spec, const CommandField& f) {
    switch (spec.kind) {
        case FieldKind::Str: WriteStr(s, f.str); break;
        case FieldKind::I32: WriteInt32(s, f.num); break;
        case FieldKind::U8: WriteByte(s, static_cast<uint8_t>(f.num)); break;
        // A present Expr field must hold an expression.
        case FieldKind::Expr: f.expr->SaveToStream(s); break;
        case FieldKind::ExprList:
            WriteInt32(s, static_cast<int32_t>(f.list.size()));
            for (const auto& e : f.list) e->SaveToStream(s);
            break;
        case FieldKind::Bytes:
            WriteInt32(s, static_cast<int32_t>(f.str.size()));
            s.WriteBuffer(f.str.data(), static_cast<int64_t>(f.str.size()));
            break;
        case FieldKind::Props:
            for (const auto& [b, e] : f.props) e->SaveToStream(s);
            break;
    }
}

}  // namespace

TPage::TPage() = default;
TPage::~TPage() = default;

// The index of the first command whose MatchLabel accepts the label; -1 when none does.
int TPage::FindLabel(std::string_view label) const {
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->MatchLabel(label)) return static_cast<int>(i);
    return -1;
}

// Replaces the stored table with the in-memory one, kCommandCodes rows of kMaskBytes each, so the
// next Serialize writes the current masks rather than those last loaded.
void TPage::StoreMasks() {
    stored_mask_count = kCommandCodes;
    stored_mask_size = kMaskBytes;
    stored_masks.clear();
    for (const auto& m : masks) stored_masks.append(reinterpret_cast<const char*>(m.data()), m.size());
}

void TPage::Load(std::string_view bytes, const std::string& page_name) {
    // Reset first, so a page too new to read keeps only its name and version.
    commands.clear();
    masks = {};
    name = page_name;
    TMemoryStream s{std::string(bytes)};
    try {
        // 1. Version: too new loads empty; too old cannot be run.
        version = ReadInt32(s);
        // No commands are read; Serialize then writes the version alone.
        if (version > kMaxVersion) return;
        if (version < kMinVersion) throw PageTooOldError(SjisToUtf8(name) + "\r\nリビルドしてください");
        // 2. Result type, masks, command count.
        result_type = ReadByte(s);
        stored_mask_count = ReadCount(s, 0, "mask count");
        stored_mask_size = ReadInt32(s);
        // The product is taken in 64 bits so two large int32 values cannot overflow before the
        // comparison.
        if (stored_mask_size < 0 ||
            static_cast<int64_t>(stored_mask_count) * stored_mask_size > s.Size() - s.Position())
            throw FormatError("masks larger than the page");
        stored_masks.assign(static_cast<size_t>(stored_mask_count) * static_cast<size_t>(stored_mask_size), '\0');
        s.ReadBuffer(stored_masks.data(), static_cast<int64_t>(stored_masks.size()));
        // Stored rows or bytes beyond the in-memory table stay only in stored_masks; a smaller
        // stored table leaves the rest of `masks` zero from the reset above.
        for (int32_t i = 0; i < stored_mask_count && i < kCommandCodes; ++i)
            for (int32_t k = 0; k < stored_mask_size && k < kMaskBytes; ++k)
                masks[static_cast<size_t>(i)][static_cast<size_t>(k)] =
                    static_cast<uint8_t>(stored_masks[static_cast<size_t>(i) * static_cast<size_t>(stored_mask_size) +
                                                      static_cast<size_t>(k)]);
        // A command is at least its code and its 10-byte header.
        int32_t count = ReadCount(s, 11, "command count");
        // Besides fitting the stream, a page has a fixed cap on its commands.
        if (count > kMaxCommands)
            throw FormatError(std::to_string(count) + " commands, more than the " +
                              std::to_string(kMaxCommands) + " a page may hold");
        commands.reserve(static_cast<size_t>(count));
        // 3. The commands.
        for (int32_t i = 0; i < count; ++i) {
            uint8_t raw = ReadByte(s);
            // The high bit is not part of the command code; CreateCommand and Serialize keep the
            // raw byte.
            int code = raw & 0x7F;
            if (code >= kCommandCodes) throw FormatError("不正なコマンド");
            auto cmd = CreateCommand(raw);
            cmd->Indent = ReadInt32(s);
            cmd->Disabled = ReadByte(s);
            cmd->RunOn = ReadByte(s);
            cmd->LineNo = ReadInt32(s);
            const CommandSpec& spec = CommandSpecOf(code);
            cmd->fields.resize(spec.fields.size());
            for (size_t f = 0; f < spec.fields.size(); ++f)
                if (version >= spec.fields[f].since) ReadField(s, spec.fields[f], cmd->fields[f], *this, code);
            commands.push_back(std::move(cmd));
        }
    } catch (const PageTooOldError&) {
        // A too-old page leaves no commands and its own error type reaches the caller unchanged.
        commands.clear();
        throw;
    } catch (const Error& e) {
        // Other errors become a FormatError naming the page and where reading stopped, such as
        // "name: bad command count at offset 0x1c".
        commands.clear();
        char where[40];
        std::snprintf(where, sizeof where, " at offset 0x%llx", static_cast<unsigned long long>(s.Position()));
        throw FormatError(SjisToUtf8(name) + ": " + e.what() + where);
    }
}

// Counts come from the current commands, but the masks come from stored_masks; a too-new page is
// written as its version only, as Load kept it.
std::string TPage::Serialize() const {
    TMemoryStream s;
    WriteInt32(s, version);
    if (version > kMaxVersion) return s.Bytes();
    WriteByte(s, result_type);
    WriteInt32(s, stored_mask_count);
    WriteInt32(s, stored_mask_size);
    s.WriteBuffer(stored_masks.data(), static_cast<int64_t>(stored_masks.size()));
    WriteInt32(s, CommandCount());
    for (const auto& cmd : commands) {
        WriteByte(s, cmd->RawCode());
        WriteInt32(s, cmd->Indent);
        WriteByte(s, cmd->Disabled);
        WriteByte(s, cmd->RunOn);
        WriteInt32(s, cmd->LineNo);
        const CommandSpec& spec = cmd->Spec();
        for (size_t f = 0; f < spec.fields.size(); ++f)
            if (cmd->fields[f].present) WriteField(s, spec.fields[f], cmd->fields[f]);
    }
    return s.Bytes();
}

}  // namespace mivo
