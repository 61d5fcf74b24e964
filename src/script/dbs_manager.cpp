// The database manager: the tables in creation order, the active table, and
// the operations between tables.
#include "core/sjis.hpp"
#include "script/dbs.hpp"

namespace mivo::script {

int TDBManager::IndexOfTable(std::string_view name) const {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (sjis::SameText(tables_[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TDBTable* TDBManager::Find(std::string_view name) const {
    int i = IndexOfTable(name);
    return i < 0 ? nullptr : tables_[static_cast<size_t>(i)].get();
}

TDBTable* TDBManager::GetActive() const {
    // An index outside the list reads as "no active table" rather than failing.
    return active_ >= 0 && active_ < Count() ? tables_[static_cast<size_t>(active_)].get()
                                             : nullptr;
}

bool TDBManager::SetActive(std::string_view name) {
    int i = IndexOfTable(name);
    if (i < 0) return false;
    active_ = i;
    return true;
}

int TDBManager::CreateTable(std::string_view name, bool status) {
    if (name.empty()) return -1;
    int i = IndexOfTable(name);
    if (i >= 0) {
        // An existing table is only activated; a game table is emptied.
        active_ = i;
        // Clear drops the fields as well as the records. A status table keeps both, and the status
        // flag does not change an existing table's Status.
        if (!status) At(i).Clear();
        return i;
    }
    tables_.push_back(std::make_unique<TDBTable>(std::string(name), status ? 1 : 0));
    active_ = Count() - 1;
    return active_;
}

void TDBManager::DeleteTable(std::string_view name) {
    int i = IndexOfTable(name);
    if (i < 0) return;
    // The table active before stays active, found again by its name.
    TDBTable* active = GetActive();
    // Erasing shifts later indexes: with A, B, C and C active, deleting A moves C from 2 to 1.
    // Deleting the active table itself leaves none active.
    std::string still_active = active && active_ != i ? active->Name : std::string();
    tables_.erase(tables_.begin() + i);
    active_ = still_active.empty() ? -1 : IndexOfTable(still_active);
}

std::optional<TDBManager::Cell> TDBManager::DirectLookup(std::string_view table,
                                                         const TCustomParam& fields,
                                                         const TCustomParam& values,
                                                         bool ignore_case, bool partial,
                                                         std::string_view field) const {
    TDBTable* t = Find(table);
    if (!t) return std::nullopt;
    // The field is resolved before searching, so an unknown field name costs no Locate.
    int f = t->Fields.IndexOf(field);
    if (f < 0) return std::nullopt;
    std::vector<int32_t> found = t->Locate(&fields, &values, ignore_case, partial);
    if (found.empty()) return std::nullopt;
    // Locate returns indexes in ascending order, so the front one is the lowest matching record.
    return Cell{t, found.front(), f};
}

bool TDBManager::CopyRecordsTo(std::string_view name, const std::vector<int32_t>& indexes) {
    TDBTable* from = GetActive();
    TDBTable* to = Find(name);
    // Copying a table onto itself is refused, because Clear would first empty the source.
    if (!from || !to || to == from) return false;
    // The target keeps its name and status but takes the active table's fields.
    to->Clear();
    for (int i = 0; i < from->Fields.Count(); ++i) to->Fields.Add(from->Fields.At(i));
    for (int32_t r : indexes)
        if (r >= 0 && r < from->GetRecordCount() && !to->AppendCopy(from->GetRecordAt(r))) break;
    return true;
}

bool TDBManager::AppendRecordsFrom(std::string_view name, const std::vector<int32_t>& indexes) {
    TDBTable* to = GetActive();
    TDBTable* from = Find(name);
    if (!to || !from || !from->Fields.SameLayout(to->Fields)) return false;
    // A table appended to itself copies the records it had.
    const int32_t had = from->GetRecordCount();
    for (int32_t r : indexes)
        if (r >= 0 && r < had && !to->AppendCopy(std::string(from->GetRecordAt(r)))) break;
    return true;
}

void TDBManager::ResetGameTables() {
    active_ = -1;
    // The active index is dropped even when it pointed at a status table.
    std::erase_if(tables_, [](const auto& t) { return t->Status == 0; });
}

void TDBManager::Clear() {
    tables_.clear();
    active_ = -1;
}

}  // namespace mivo::script
