/*
 * Turns the page and index that jump commands store into what a source dump can write, and finds
 * which commands of each page need an anchor line. PageReferenceOf says which fields hold the page
 * and the index. NameReference picks a label, the page start, an anchor or a plain number.
 * CollectAnchors applies that to every reference in one page. GamePages holds the pages by
 * lower-cased name and caches the anchors of all of them together. Adding a page drops that cache,
 * and the next AnchorsOf call rebuilds it.
 */
#include "scenario/page_links.hpp"

#include "core/sjis.hpp"
#include "scenario/command.hpp"

namespace mivo {

std::optional<PageReference> PageReferenceOf(int code) {
    switch (code) {
        case cmJump:
        case cmCall:
        case cmPCReset:
        case cmReset:
            // These commands keep the page name in field 0 and the index in field 1. GameSave
            // keeps its resume point one field later.
            return PageReference{0, 1};
        case cmGameSave:
            return PageReference{1, 2};
        default:
            return std::nullopt;
    }
}

ReferenceName NameReference(const TPage& target, int32_t index) {
    ReferenceName r;
    // A label is used only if FindLabel on its name returns this same index. The builder resolves
    // label names with FindLabel, so a later label that repeats an earlier name gets an anchor
    // instead.
    if (index >= 0 && index < target.CommandCount() && target.At(index).Code() == cmLabel &&
        target.FindLabel(target.At(index).StrAt(0)) == index) {
        r.kind = ReferenceName::Label;
        r.name = target.At(index).StrAt(0);
    } else if (index == 0) {
        r.kind = ReferenceName::Start;
    } else if (index > 0 && index <= target.CommandCount()) {
        r.kind = ReferenceName::Anchor;
        r.name = "a" + std::to_string(index);
    }
    return r;
}

void CollectAnchors(const TPage& from, const PageLookup& find,
                    std::map<std::string, std::set<int>>& out) {
    for (const auto& c : from.commands) {
        auto ref = PageReferenceOf(c->Code());
        // Commands whose index field is absent or not marked present have nothing to name.
        if (!ref || c->fields.size() <= ref->index_field || !c->fields[ref->index_field].present)
            continue;
        const std::string& to = c->StrAt(ref->page_field);
        // An empty page name, or a name that find does not know, gives no anchor. Such references
        // stay numbers.
        const TPage* target = to.empty() ? nullptr : find(to);
        if (!target) continue;
        const int32_t index = c->IntAt(ref->index_field);
        if (NameReference(*target, index).kind == ReferenceName::Anchor)
            out[sjis::LowerCase(target->name)].insert(index);
    }
}

void GamePages::Add(std::unique_ptr<TPage> page) {
    // A new page can add jumps and can be a target, so the cached anchor map is stale.
    anchors_.reset();
    std::string key = sjis::LowerCase(page->name);
    // A page whose name differs only in case replaces the one held before.
    pages_[key] = std::move(page);
}

const TPage* GamePages::Find(std::string_view name) const {
    auto it = pages_.find(sjis::LowerCase(std::string(name)));
    return it == pages_.end() ? nullptr : it->second.get();
}

const std::set<int>& GamePages::AnchorsOf(const TPage& page) const {
    if (!anchors_) {
        // The map is built on first use from every page held. The mutable member lets this const
        // method fill it.
        anchors_.emplace();
        for (const auto& [key, from] : pages_)
            CollectAnchors(
                *from, [this](std::string_view name) { return Find(name); }, *anchors_);
    }
    // Pages that nothing reaches by anchor get this shared empty set, so the method can still
    // return a reference.
    static const std::set<int> kNone;
    auto it = anchors_->find(sjis::LowerCase(page.name));
    return it == anchors_->end() ? kNone : it->second;
}

}  // namespace mivo
