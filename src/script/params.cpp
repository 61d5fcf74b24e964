/*
 * Implements the parameter classes: one template serves the four value kinds, and TParamVar
 * references pass every read and write on to the parameter they reach. Underlying follows Forward
 * steps and adds up element offsets until a parameter returns itself, so each reference call finds
 * its target and offset through it. Value records hold the dim count, the dims, the element count
 * and the elements. Reference records write a zero dim count so that both load through
 * ReadDimsRecord. Sizes are held to kMaxDims and kMaxElements on every path, and loading also
 * checks counts against the bytes left in the stream. The free helpers at the end create, convert
 * and clone parameters by kind.
 */
#include "script/params.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"
#include "core/text_encoding.hpp"
#include "script/jstrings.hpp"
#include "script/param_collection.hpp"

namespace mivo::script {

// PT_NONE and any unknown kind give the empty string.
const char* KindDisplayName(uint8_t kind) {
    switch (kind) {
        case PT_INT: return "\x90\xae\x90\x94";          // 整数
        case PT_FLOAT: return "\x8e\xc0\x90\x94";        // 実数
        case PT_BOOL: return "\x83\x74\x83\x89\x83\x4f";  // フラグ
        case PT_STR: return "\x95\xb6\x8e\x9a\x97\xf1";  // 文字列
        default: return "";
    }
}

void ThrowBadIndex(int64_t i) { throw Error("[" + std::to_string(i) + "]:配列の添字が不正です"); }

// Example: sizes {3,0} give the list "3,0", and an empty vector gives "[]".
std::string BadSizesMessage(const std::vector<int32_t>& sizes) {
    std::string list;
    for (size_t k = 0; k < sizes.size(); ++k) list += (k ? "," : "") + std::to_string(sizes[k]);
    return "配列の要素数[" + list + "]が不正です";
}

void ThrowBadSizes(const std::vector<int32_t>& sizes) { throw Error(BadSizesMessage(sizes)); }

// A length equal to kMaxStrLen passes; only a longer one throws.
void CheckStrLen(int64_t length) {
    if (length > kMaxStrLen) throw Error("文字列が長すぎます(" + std::to_string(length) + "バイト)");
}

// A plain parameter is a scalar, so every dimension reads as 1 whatever k is.
int32_t TCustomParam::GetDim(int32_t k) const {
    (void)k;
    return 1;
}

// Example: a reference with ElementIndex 2 to an item holding an int array. The first step returns
// the array with off = 2, and the array then returns itself, so the result is the array and offset
// 2. Offset is written only when a holder is found. A null step or 16 steps without reaching one
// give null.
const TCustomParam* TCustomParam::Underlying(int64_t* offset) const {
    const TCustomParam* p = this;
    int64_t off = 0;
    // A reference chain is short (a reference to an element reference at
    // most); a longer one can only come from a loop in loaded data.
    for (int depth = 0; depth < 16 && p; ++depth) {
        const TCustomParam* next = p->Forward(&off);
        if (next == p) {
            if (offset) *offset = off;
            return p;
        }
        p = next;
    }
    return nullptr;
}

// ---- value classes -------------------------------------------------------

namespace {

// Per-type stream encodings. A flag is one byte, and any nonzero byte reads back as True. Strings
// are read with the kMaxStrLen limit.
template <class T>
void WriteElement(TStream& s, const T& v);
template <>
void WriteElement(TStream& s, const int32_t& v) { WriteInt32(s, v); }
template <>
void WriteElement(TStream& s, const long double& v) { WriteExtendedValue(s, v); }
template <>
void WriteElement(TStream& s, const Flag& v) { WriteByte(s, static_cast<uint8_t>(v)); }
template <>
void WriteElement(TStream& s, const std::string& v) { WriteStr(s, v); }

template <class T>
T ReadElement(TStream& s);
template <>
int32_t ReadElement(TStream& s) { return ReadInt32(s); }
template <>
long double ReadElement(TStream& s) { return ReadExtendedValue(s); }
template <>
Flag ReadElement(TStream& s) { return ReadByte(s) ? Flag::True : Flag::False; }
template <>
std::string ReadElement(TStream& s) { return ReadStr(s, kMaxStrLen); }

// The fewest bytes one stored element takes (10 for long double, 1 for a flag, 4 for the others).
// LoadFromStream multiplies the count by this to reject counts the stream cannot hold before it
// reserves memory.
template <class T>
constexpr int64_t kMinStoredSize = std::is_same_v<T, long double> ? 10 : std::is_same_v<T, Flag> ? 1 : 4;

int64_t Remaining(TStream& s) { return s.Size() - s.Position(); }

// Plain equality. For floats a NaN never equals anything, so RemoveValue keeps every NaN.
bool SameElement(const std::string& a, const std::string& b) { return a == b; }
template <class T>
bool SameElement(const T& a, const T& b) { return a == b; }

}  // namespace

namespace {
// Reads dimCount and dims of a stored record, refusing counts the remaining
// data cannot hold.
std::vector<int32_t> ReadDimsRecord(TStream& s) {
    // The product is taken in 64 bits so that a huge n cannot overflow; each dim takes 4 bytes.
    int32_t n = ReadInt32(s);
    if (n < 0 || n > kMaxDims || int64_t{n} * 4 > Remaining(s))
        throw FormatError("variable record: bad dimension count " + std::to_string(n));
    std::vector<int32_t> dims(static_cast<size_t>(n));
    for (int32_t& d : dims) d = ReadInt32(s);
    return dims;
}

}  // namespace

// The destination's kind picks which getter reads the source, so the source converts its own
// element. A PT_NONE or unknown destination copies nothing. Out-of-range indices throw through At
// in the value classes.
void CopyElement(TCustomParam& dst, int64_t j, const TCustomParam& src, int64_t i) {
    switch (dst.GetKind()) {
        case PT_INT: dst.SetIntAt(j, src.GetIntAt(i)); break;
        case PT_FLOAT: dst.SetFloatAt(j, src.GetFloatAt(i)); break;
        case PT_BOOL: dst.SetBoolAt(j, src.GetBoolAt(i)); break;
        case PT_STR: dst.SetStrAt(j, src.GetStrAt(i)); break;
        default: break;
    }
}

template <class T, uint8_t K>
void TParamValues<T, K>::SetCount(int64_t n) {
    // The clamp lets even an absurd n appear in the int32 size message. n equal to kMaxElements is
    // allowed.
    if (n < 0 || n > kMaxElements) ThrowBadSizes({static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX))});
    values_.resize(static_cast<size_t>(n));
}

template <class T, uint8_t K>
int32_t TParamValues<T, K>::GetDim(int32_t k) const {
    // A scalar, or k out of range, reads as size 1.
    if (dims_.empty() || k < 0 || k >= static_cast<int32_t>(dims_.size())) return 1;
    return dims_[static_cast<size_t>(k)];
}

template <class T, uint8_t K>
void TParamValues<T, K>::SetDims(const std::vector<int32_t>& sizes) {
    // Everything is checked before dims_ or values_ change, so a throw leaves the array as it was.
    // The product is checked after each factor. Example: {2,3} gives 6 elements. Existing elements
    // keep their flat positions, and new ones are value-initialized.
    if (sizes.empty() || sizes.size() > static_cast<size_t>(kMaxDims)) ThrowBadSizes(sizes);
    int64_t product = 1;
    for (int32_t d : sizes) {
        if (d <= 0) ThrowBadSizes(sizes);
        product *= d;
        if (product > kMaxElements) ThrowBadSizes(sizes);
    }
    dims_ = sizes;
    values_.resize(static_cast<size_t>(product));
}

template <class T, uint8_t K>
void TParamValues<T, K>::ClearDims() {
    // A scalar stays as it is, except that an emptied one gets back one default element. An array
    // shrinks to its first element, or to one default element if it was empty.
    if (dims_.empty()) {
        if (values_.empty()) values_.resize(1);
        return;
    }
    dims_.clear();
    values_.resize(1);
}

template <class T, uint8_t K>
void TParamValues<T, K>::AssignValue(const TCustomParam& p) {
    // The same class copies dims and values directly; any other class is converted element by
    // element.
    if (auto* same = dynamic_cast<const TParamValues*>(&p)) {
        dims_ = same->dims_;
        values_ = same->values_;
        return;
    }
    AssignConverted(*this, p);
}

template <class T, uint8_t K>
void TParamValues<T, K>::CopyFrom(const TCustomParam& p) {
    int64_t off = 0;
    const TCustomParam* src = p.Underlying(&off);
    auto* same = dynamic_cast<const TParamValues*>(src);
    if (!same) throw Error("CopyMem:変数の型があいません");
    if (same == this) return;
    dims_ = same->dims_;
    values_ = same->values_;
}

template <class T, uint8_t K>
void TParamValues<T, K>::SaveToStream(TStream& s) const {
    // The dims are written as declared (none for a scalar), then the actual count, which may
    // differ from their product.
    WriteInt32(s, static_cast<int32_t>(dims_.size()));
    for (int32_t d : dims_) WriteInt32(s, d);
    WriteInt32(s, static_cast<int32_t>(values_.size()));
    for (const T& v : values_) WriteElement(s, v);
}

template <class T, uint8_t K>
void TParamValues<T, K>::LoadFromStream(TStream& s, TParamCollection*) {
    // Everything is read into locals and committed only at the end, so a format error or failed
    // read leaves the parameter unchanged.
    std::vector<int32_t> dims = ReadDimsRecord(s);
    int32_t count = ReadInt32(s);
    // count is promoted to 64 bits in the product with kMinStoredSize, so it cannot overflow.
    if (count < 0 || count > kMaxElements || count * kMinStoredSize<T> > Remaining(s))
        throw FormatError("variable record: " + BadSizesMessage({count}));
    // An array keeps its dims when functions remove elements from it, so the
    // element count may differ from the product of the dims: every element
    // access is checked against the count. The dims themselves stay within
    // the bounds of any array.
    int64_t product = 1;
    for (int32_t d : dims) {
        if (d < 0) throw FormatError("variable record: " + BadSizesMessage(dims));
        product *= d;
        if (product > kMaxElements) throw FormatError("variable record: " + BadSizesMessage(dims));
    }
    // Examples: dims [2,3] with count 4 are accepted, as is a trimmed array; no dims with count 2
    // are rejected; dims [2,0] with count 3 are rejected. An empty array is always stored as dims
    // [0], whatever dims were read.
    const bool empty_array = count == 0;
    if (!empty_array && dims.empty() && count != 1)
        throw FormatError("variable record: " + std::to_string(count) + " elements for " + BadSizesMessage(dims));
    if (!empty_array && product == 0) throw FormatError("variable record: " + BadSizesMessage(dims));
    std::vector<T> values;
    values.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) values.push_back(ReadElement<T>(s));
    values_ = std::move(values);
    dims_ = empty_array ? std::vector<int32_t>{0} : std::move(dims);
}

template <class T, uint8_t K>
void TParamValues<T, K>::Unique() {
    std::vector<T> kept;
    // Keeps the first occurrence of each value, in order. NaNs never compare equal, so all of them
    // are kept without entering the set.
    if constexpr (std::is_same_v<T, long double>) {
        std::set<long double> seen;
        for (const T& v : values_) {
            if (std::isnan(v) || seen.insert(v).second) kept.push_back(v);
        }
    } else if constexpr (std::is_same_v<T, Flag>) {
        // Flags have two values, so an array keeps at most one False and one True.
        bool seen[2] = {false, false};
        for (const T& v : values_) {
            bool& s = seen[v == Flag::True];
            if (!s) kept.push_back(v), s = true;
        }
    } else {
        std::unordered_set<T> seen;
        for (const T& v : values_)
            if (seen.insert(v).second) kept.push_back(v);
    }
    values_ = std::move(kept);
    // Example: [3,1,3,2] becomes [3,1,2] with dims [3]. A scalar stays without dims, and an empty
    // array keeps [0].
    if (!dims_.empty()) dims_.assign(1, static_cast<int32_t>(values_.size()));
}

template <class T, uint8_t K>
void TParamValues<T, K>::RemoveValue(const TCustomParam* p) {
    // The value to remove is converted to the element type. A null p removes default elements (0,
    // empty text, False).
    T probe{};
    if (p) {
        if constexpr (std::is_same_v<T, int32_t>) probe = p->AsInt();
        else if constexpr (std::is_same_v<T, long double>) probe = p->AsFloat();
        else if constexpr (std::is_same_v<T, Flag>) probe = ToFlag(p->AsBool());
        else probe = p->AsStr();
    }
    std::vector<T> kept;
    for (const T& v : values_)
        if (!SameElement(v, probe)) kept.push_back(v);
    values_ = std::move(kept);
    // Dims follow the element count: a one-dimensional array of the kept
    // elements, or the empty array.
    if (values_.empty()) dims_.assign(1, 0);
    else if (!dims_.empty()) dims_.assign(1, static_cast<int32_t>(values_.size()));
    else if (values_.size() != 1) dims_.assign(1, static_cast<int32_t>(values_.size()));
}

template <class T, uint8_t K>
int32_t TParamValues<T, K>::FindStr(const std::string& s, bool case_sensitive, bool partial) const {
    // Each element is compared as text. A partial search that ignores case lowers both sides. An
    // empty needle matches the first element, and JPos gives a position from 1, with 0 when not
    // found. Example: ["Apple","pineapple"] searched for "APP", partial and ignoring case, gives
    // 0; with no elements the result is -1.
    std::string needle = (partial && !case_sensitive) ? sjis::LowerCase(s) : s;
    for (size_t i = 0; i < values_.size(); ++i) {
        std::string e = ToStr(values_[i]);
        bool match;
        if (partial) {
            if (!case_sensitive) e = sjis::LowerCase(e);
            match = needle.empty() || JPos(needle, e) > 0;
        } else if (case_sensitive) {
            match = e == s;
        } else {
            match = sjis::SameText(e, s);
        }
        if (match) return static_cast<int32_t>(i);
    }
    return -1;
}

// The member templates are defined in this file, so the four kinds are instantiated here for other
// files to link against.
template class TParamValues<int32_t, PT_INT>;
template class TParamValues<long double, PT_FLOAT>;
template class TParamValues<Flag, PT_BOOL>;
template class TParamValues<std::string, PT_STR>;

// ---- references ----------------------------------------------------------

const TCustomParam* TParamVar::Forward(int64_t* offset) const {
    // An unbound reference, or a target without a parameter, ends the chain with null. Otherwise
    // the reference adds its element index and steps to the target's parameter.
    if (!Target || !Target->Param) return nullptr;
    *offset += ElementIndex;
    return Target->Param.get();
}

// The element offset is ignored; whole-variable operations act on the entire target.
TCustomParam* TParamVar::Whole() const {
    return const_cast<TCustomParam*>(Underlying(nullptr));
}

// When the item holds a bound reference, this takes over its target, index and element flag, so
// chains stay one step long. An unbound inner reference leaves Target at the item, and without an
// inner reference ElementIndex and IsElement keep their values.
void TParamVar::Bind(TParamCollectionItem* item) {
    Target = item;
    if (item) {
        if (auto* inner = item->Param->AsRef(); inner && inner->Target) {
            Target = inner->Target;
            ElementIndex = inner->ElementIndex;
            IsElement = inner->IsElement;
        }
    }
}

namespace {

// An array with elements (not a scalar, not the empty array).
bool IsWholeArray(const TCustomParam& p) { return !p.Dims().empty() && p.GetCount() > 0; }

}  // namespace

// Strings go by const reference and other types by value, matching the virtual setter signatures.
template <class T>
using ParamOf = std::conditional_t<std::is_same_v<T, std::string>, const std::string&, T>;

// Indexed access adds the reference's offset to i, so element i of a reference to a[2] is a[2+i].
// Unbound, reads give the default and writes are dropped.
#define MIVO_FORWARD_AT(Get, Set, Type, Default)                              \
    Type TParamVar::Get(int64_t i) const {                                    \
        int64_t off = 0;                                                      \
        const TCustomParam* p = Underlying(&off);                             \
        return p ? p->Get(off + i) : Default;                                 \
    }                                                                         \
    void TParamVar::Set(int64_t i, ParamOf<Type> v) {                         \
        int64_t off = 0;                                                      \
        if (TCustomParam* p = Underlying(&off)) p->Set(off + i, v);           \
    }

// An element reference goes through the indexed path with index 0, that is, its own element. A
// whole reference reads the target's first element. When writing, a non-empty array takes the
// value at ElementIndex and stays an array, while a scalar or empty array is replaced. Example:
// with [1,2,3] and ElementIndex 1, SetInt(9) gives [1,9,3] and AsInt reads 1.
#define MIVO_FORWARD_SCALAR(As, Set, GetAt, SetAt, Type, Default)         \
    Type TParamVar::As() const {                                          \
        if (IsElement) return GetAt(0);                                   \
        TCustomParam* p = Whole();                                        \
        return p ? p->As() : Default;                                     \
    }                                                                     \
    void TParamVar::Set(ParamOf<Type> v) {                                \
        if (IsElement) return SetAt(0, v);                                \
        TCustomParam* p = Whole();                                        \
        if (!p) return;                                                   \
        if (IsWholeArray(*p)) return p->SetAt(ElementIndex, v);           \
        p->Set(v);                                                        \
    }

MIVO_FORWARD_SCALAR(AsInt, SetInt, GetIntAt, SetIntAt, int32_t, 0)
MIVO_FORWARD_SCALAR(AsFloat, SetFloat, GetFloatAt, SetFloatAt, long double, 0)
MIVO_FORWARD_SCALAR(AsBool, SetBool, GetBoolAt, SetBoolAt, bool, false)
MIVO_FORWARD_SCALAR(AsStr, SetStr, GetStrAt, SetStrAt, std::string, std::string())
#undef MIVO_FORWARD_SCALAR

MIVO_FORWARD_AT(GetIntAt, SetIntAt, int32_t, 0)
MIVO_FORWARD_AT(GetFloatAt, SetFloatAt, long double, 0)
MIVO_FORWARD_AT(GetBoolAt, SetBoolAt, bool, false)
MIVO_FORWARD_AT(GetStrAt, SetStrAt, std::string, std::string())
#undef MIVO_FORWARD_AT

int32_t TParamVar::GetCount() const {
    // Unbound, a reference reads as one scalar: count, dim count and dims of 1, kind PT_NONE,
    // FindStr -1, and writes ignored.
    TCustomParam* p = Whole();
    return p ? p->GetCount() : 1;
}
void TParamVar::SetCount(int64_t n) {
    if (TCustomParam* p = Whole()) p->SetCount(n);
}
uint8_t TParamVar::GetKind() const {
    TCustomParam* p = Whole();
    return p ? p->GetKind() : uint8_t{PT_NONE};
}
int32_t TParamVar::GetDimCount() const {
    TCustomParam* p = Whole();
    return p ? p->GetDimCount() : 1;
}
int32_t TParamVar::GetDim(int32_t k) const {
    TCustomParam* p = Whole();
    return p ? p->GetDim(k) : 1;
}
std::vector<int32_t> TParamVar::Dims() const {
    TCustomParam* p = Whole();
    return p ? p->Dims() : std::vector<int32_t>{};
}
void TParamVar::SetDims(const std::vector<int32_t>& sizes) {
    if (TCustomParam* p = Whole()) p->SetDims(sizes);
}
// Fills, copies, dims and removals act on the whole target even for an element reference: FillInt
// through a reference to a[2] fills all of a.
void TParamVar::FillInt(int32_t n) {
    if (TCustomParam* p = Whole()) p->FillInt(n);
}
void TParamVar::FillFloat(long double x) {
    if (TCustomParam* p = Whole()) p->FillFloat(x);
}
void TParamVar::FillBool(bool b) {
    if (TCustomParam* p = Whole()) p->FillBool(b);
}
void TParamVar::FillStr(const std::string& s) {
    if (TCustomParam* p = Whole()) p->FillStr(s);
}
void TParamVar::CopyFrom(const TCustomParam& src) {
    if (TCustomParam* p = Whole()) p->CopyFrom(src);
}
void TParamVar::AssignValue(const TCustomParam& src) {
    if (TCustomParam* p = Whole()) p->AssignValue(src);
}
void TParamVar::ClearDims() {
    if (TCustomParam* p = Whole()) p->ClearDims();
}
void TParamVar::Unique() {
    if (TCustomParam* p = Whole()) p->Unique();
}
void TParamVar::RemoveValue(const TCustomParam* v) {
    if (TCustomParam* p = Whole()) p->RemoveValue(v);
}
int32_t TParamVar::FindStr(const std::string& s, bool case_sensitive, bool partial) const {
    TCustomParam* p = Whole();
    return p ? p->FindStr(s, case_sensitive, partial) : -1;
}
void TParamVar::MakeEmpty() {
    if (TCustomParam* p = Whole()) p->MakeEmpty();
}

void TParamVar::SaveToStream(TStream& s) const {
    // A zero dim count, so the record loads through ReadDimsRecord like value records. The target
    // is saved by name, not by pointer.
    WriteInt32(s, 0);
    WriteStr(s, Name);
    WriteStr(s, Target ? Target->Name() : std::string());
    WriteByte(s, Flag);
    WriteInt32(s, ElementIndex);
}

void TParamVar::LoadFromStream(TStream& s, TParamCollection* owner) {
    // The dims are read and discarded.
    ReadDimsRecord(s);
    Name = ReadStr(s, kMaxStrLen);
    std::string target = ReadStr(s, kMaxStrLen);
    Flag = ReadByte(s);
    ElementIndex = ReadInt32(s);
    // Only a nonzero index marks an element reference after loading.
    IsElement = ElementIndex != 0;
    // The target is looked up by name, so it must already be in owner when the reference loads;
    // otherwise, or with no owner or no name, it stays unbound.
    Target = (owner && !target.empty()) ? owner->Find(target) : nullptr;
}

// ---- helpers -------------------------------------------------------------

std::unique_ptr<TCustomParam> MakeParam(uint8_t kind) {
    // Bit 7 is masked off, so a code with it set makes the same class. Any other code gives null.
    switch (kind & 0x7F) {
        case PT_NONE: return std::make_unique<TParamVar>();
        case PT_INT: return std::make_unique<TParamInt>();
        case PT_FLOAT: return std::make_unique<TParamFloat>();
        case PT_BOOL: return std::make_unique<TParamFlag>();
        case PT_STR: return std::make_unique<TParamStr>();
        default: return nullptr;
    }
}

// A PT_NONE destination is left alone, and an empty source empties the destination. The dims come
// from GetDimCount and GetDim, so a scalar gives [1]. The min covers loaded arrays whose count is
// below their dims' product. Example: dims [2,3] with 4 elements give dst 6 elements, only the
// first 4 copied.
void AssignConverted(TCustomParam& dst, const TCustomParam& src) {
    uint8_t kind = dst.GetKind();
    if (kind == PT_NONE) return;
    int64_t count = src.GetCount();
    if (count == 0) {
        dst.MakeEmpty();
        return;
    }
    std::vector<int32_t> sizes;
    for (int32_t k = 0; k < src.GetDimCount(); ++k) sizes.push_back(src.GetDim(k));
    dst.SetDims(sizes);
    count = std::min<int64_t>(count, dst.GetCount());
    for (int64_t i = 0; i < count; ++i) CopyElement(dst, i, src, i);
}

std::unique_ptr<TCustomParam> CloneValue(const TCustomParam& src) {
    uint8_t kind = src.GetKind();
    if (kind == PT_NONE) return nullptr;
    auto out = MakeParam(kind);
    int64_t off = 0;
    const TCustomParam* under = src.Underlying(&off);
    // Fast path: src resolves at offset 0 to a parameter of its own kind, so the values are copied
    // whole.
    if (under && under->ClassKind() == kind && off == 0) {
        out->AssignValue(*under);
        return out;
    }
    // System variables and element references: element by element.
    if (src.GetCount() == 0) {
        out->MakeEmpty();
        return out;
    }
    std::vector<int32_t> dims = src.Dims();
    if (!dims.empty()) {
        out->SetDims(dims);
        for (int64_t i = 0; i < out->GetCount(); ++i) CopyElement(*out, i, src, i);
    } else {
        // A scalar source is read through its scalar getter, which for an element reference reads
        // its element.
        switch (kind) {
            case PT_INT: out->SetInt(src.AsInt()); break;
            case PT_FLOAT: out->SetFloat(src.AsFloat()); break;
            case PT_BOOL: out->SetBool(src.AsBool()); break;
            default: out->SetStr(src.AsStr()); break;
        }
    }
    return out;
}

}  // namespace mivo::script
