// The message box's saved record and its rebuild once a saved game has been
// loaded.
#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/text/mes.hpp"
#include "core/error.hpp"

namespace mivo {

void TMivoMes::SaveOwnFields(TStream& s) const {
    // Engine settings come first, and LoadOwnFields reads every field in exactly this order, so
    // both must change together.
    Engine.SaveSettings(s);
    // The values the shown page captured travel with every chunk.
    if (const TWdPage* p = CurrentPage()) {
        const std::string values = Engine.CollectValues(*p);
        MessageData.SaveToStream(s, &values);
    } else {
        // Without a shown page, each chunk keeps its own captured values.
        MessageData.SaveToStream(s);
    }
    WriteByte(s, AppendMode);
    WriteInt32(s, AppendOffset);
    WriteStr(s, Text);
    WriteInt32(s, Index);
    WriteInt32(s, ScrollY);
    WriteInt32(s, Spare);
    for (const std::string& r : Reserved) WriteStr(s, r);
    // The five event handlers always travel in this fixed order.
    for (const std::string* e : {&OnPlaying, &OnPlayStart, &OnPlayEnd, &OnLink, &OnNotify})
        WriteStr(s, *e);
    WriteBool(s, Paused);
    WriteBool(s, TextPaused);
    WriteInt32(s, TextDelay);
    WriteByte(s, HistoryMode);
    WriteStr(s, HistoryKey);
    WriteInt32(s, HistoryLine);
    WriteStr(s, OnIdle);
    WriteBool(s, CaptureLink);
    // Page states are gathered in memory first so their byte length can be written ahead of them,
    // letting a load take the block without parsing it.
    TMemoryStream states;
    for (const auto& p : Pages) p->SaveState(states);
    WriteInt32(s, static_cast<int32_t>(states.Size()));
    s.WriteBuffer(states.Memory(), states.Size());
}

void TMivoMes::LoadOwnFields(TStream& s, int32_t version) {
    // The old pages go first; the new ones are built in AfterLoad, not here.
    FreePages();
    Engine.LoadSettings(s, version);
    MessageData.LoadFromStream(s, version);
    AppendMode = ReadByte(s);
    // Fields newer than a stream are skipped: AppendOffset falls back to 0, while OnIdle and
    // CaptureLink keep their current values.
    AppendOffset = version > 112 ? ReadInt32(s) : 0;
    Text = ReadStr(s);
    Index = ReadInt32(s);
    ScrollY = ReadInt32(s);
    Spare = ReadInt32(s);
    for (std::string& r : Reserved) r = ReadStr(s);
    for (std::string* e : {&OnPlaying, &OnPlayStart, &OnPlayEnd, &OnLink, &OnNotify})
        *e = ReadStr(s);
    Paused = ReadBool(s);
    TextPaused = ReadBool(s);
    TextDelay = ReadInt32(s);
    HistoryMode = ReadByte(s);
    HistoryKey = ReadStr(s);
    HistoryLine = ReadInt32(s);
    if (version > 103) OnIdle = ReadStr(s);
    if (version >= 120) CaptureLink = ReadBool(s);
    const int32_t n = ReadInt32(s);
    // The size is checked against the bytes left before the buffer is allocated.
    if (n < 0 || n > s.Size() - s.Position()) throw FormatError("message box: bad page state size");
    std::string bytes(size_t(n), '\0');
    s.ReadBuffer(bytes.data(), n);
    // The raw states wait here until AfterLoad has rebuilt the pages they belong to.
    LoadedPageStates = std::make_unique<TMemoryStream>(std::move(bytes));
    Engine.BoxWidth = Width;
    Engine.BoxHeight = Height;
}

void TMivoMes::AfterLoad() {
    // Position and history fields are copied first and put back after the rebuild, so the rebuilt
    // pages show the saved place.
    const int32_t index = Index, scroll = ScrollY, line = HistoryLine;
    const uint8_t mode = HistoryMode;
    const std::string key = HistoryKey;
    FreePages();
    Index = -1;
    // Without message data the pages come from the stored markup; if it fails to load, the engine
    // is cleared.
    if (MessageData.Empty()) {
        try {
            Engine.SetText(Text);
            Engine.Prepare(0, -1, false);
            Engine.Layout(0, -1, Pages);
        } catch (const Error&) {
            Engine.Clear();
        }
    } else if (TWorldHost* host = WorldHost()) {
        // Mode 2 (history on show) turns on history variables, and a nonzero AppendMode stacks
        // entries by their text height.
        MessageData.BuildPages(*host, Engine, Pages, mode == 2, AppendMode != 0, AppendOffset);
    }
    HistoryMode = mode;
    HistoryKey = key;
    HistoryLine = line;
    // A saved index past the end is clamped: index 5 with 3 pages becomes 2.
    Index = Pages.empty() ? -1 : std::clamp(index, 0, static_cast<int32_t>(Pages.size()) - 1);
    ScrollY = scroll;
    // The shown page is started before the saved states are read, so the states override what
    // starting set.
    if (TWdPage* p = CurrentPage()) p->Start(false);
    if (LoadedPageStates) {
        LoadedPageStates->SetPosition(0);
        try {
            for (auto& p : Pages) p->LoadState(*LoadedPageStates);
        } catch (const Error&) {
            // States of another text: the pages keep what their start gave them.
        }
        LoadedPageStates.reset();
    }
    // Any start or restart requested before the load is dropped.
    StartPending = RestartPage = false;
    Invalidate();
}

}  // namespace mivo
