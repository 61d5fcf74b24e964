#pragma once
// The image cache: every picture file a component shows is decoded once into
// surfaces at the screen's bit count, and shared by all the components that
// show it. An item lives while it has users; after its last user lets go it
// stays decoded in a bounded reserve (least recently used first out), so a
// scene that shows the same pictures again decodes nothing.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/pictures.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

struct TVuskItemFrame {
    std::unique_ptr<TDIBX> Picture;
    std::unique_ptr<TDIBX> Mask;  // 8 bits; when the frame has alpha or masks were asked for
    int32_t KeyColour = -1;       // 0x00BBGGRR, −1 none; also the picture's TransparentColor (native)
    int32_t Delay = 1;            // milliseconds, at least 1
};

struct TVuskItem {
    std::string Key;   // the file name, with "?m" when masks were asked for
    std::string Name;  // the file name
    bool WantMask = false;
    std::vector<const void*> Users;
    std::vector<TVuskItemFrame> Frames;  // none for a damaged file
    int32_t Width = 0, Height = 0;       // of frame 0
    int32_t TotalDelay = 0;
    size_t Bytes = 0;                    // what its surfaces hold
};

class TVuskCollection {
public:
    // The bytes of a game file, or nothing when the game has no such file.
    using FileReader = GameFileBytes;
    static constexpr size_t kDefaultReserve = size_t(64) << 20;

    TVuskCollection(FileReader reader, int32_t identification_code);

    // The item of a file (decoded now unless it is cached), with `user`
    // added to its users. A missing file gives one black 8 × 8 frame whose
    // key colour is black; a damaged one gives no frames and one trace line.
    TVuskItem* Acquire(const void* user, const std::string& file, bool want_mask);
    // The user lets go; an item without users moves to the reserve.
    void Release(TVuskItem* item, const void* user);

    // "@CGDither": when set, pictures are fitted to the screen's bit count.
    // A change decodes every item again in place.
    uint8_t CacheMode() const { return mode_; }
    void SetCacheMode(uint8_t mode);
    // The bit count of the surfaces made (the screen's).
    void SetBitCount(int bits);
    int BitCount() const { return bits_; }
    // The game's code that orders the rows of its protected pictures.
    int32_t IdentificationCode() const { return ident_; }
    // Around a display-mode change: pictures are dropped, then decoded again.
    void ReleaseSurfaces();
    void RestoreSurfaces();
    // Forgets a file (it was rewritten): users keep what they have, the
    // next request decodes it anew.
    void Forget(const std::string& file);

    void SetReserveBytes(size_t bytes);
    size_t ReserveBytes() const { return reserve_bytes_; }
    // How many files were decoded so far (a cached scene adds none).
    uint64_t Decodes() const { return decodes_; }
    size_t LiveItems() const { return items_.size(); }
    size_t ReservedItems() const { return reserve_.size(); }

    std::function<void(const std::string&)> trace;
    // A damaged picture, told once per file (what the trace line says), so
    // that a picture that shows nothing is never passed over in silence.
    std::function<void(const std::string&)> report;

  private:
    void Load(TVuskItem& item);
    std::set<std::string> reported_;
    void Trim();

    FileReader reader_;
    int32_t ident_;
    int bits_ = 32;
    uint8_t mode_ = 0;
    std::unordered_map<std::string, std::unique_ptr<TVuskItem>> items_;  // by lower-cased key
    std::list<std::unique_ptr<TVuskItem>> reserve_;                      // most recent first
    std::vector<std::unique_ptr<TVuskItem>> orphans_;                    // forgotten, still in use
    size_t reserve_cap_ = kDefaultReserve;
    size_t reserve_bytes_ = 0;
    uint64_t decodes_ = 0;
};

}  // namespace mivo
