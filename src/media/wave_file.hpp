#pragma once
// RIFF WAVE files: the reader that decodes PCM (8 to 32 bits), IMA ADPCM,
// µ-law and A-law straight from a stream (a window on an archive entry),
// and the writers: whole files in any of those codings, and a recorder
// that streams a mix to disk.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/streams.hpp"
#include "media/pcm_decoder.hpp"

namespace mivo {

// Decodes a WAVE file to PCM: 8-bit files stay 8-bit unsigned, everything
// else becomes 16-bit signed; one or two channels. Construction raises a
// FormatError naming the file when the header is damaged, the coding is
// not one of those above, or the data chunk runs past the end of the file.
class TWaveDecoder : public IPcmDecoder {
public:
    TWaveDecoder(std::unique_ptr<TStream> source, const std::string& name);

    const TWaveFormat& Format() const override { return out_; }
    int64_t Size() override { return size_; }
    int64_t Position() override { return pos_; }
    int64_t Seek(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;

    // The format as the file gives it.
    const TWaveFormat& FileFormat() const { return in_; }

private:
    int64_t ReadPcm(uint8_t* out, int64_t count);
    int64_t ReadAdpcm(uint8_t* out, int64_t count);
    bool LoadBlock(int64_t block);

    std::unique_ptr<TStream> src_;
    std::string name_;
    TWaveFormat in_, out_;
    int64_t data_start_ = 0, data_size_ = 0;
    int64_t size_ = 0, pos_ = 0;
    // IMA ADPCM: frames per block and the decoded block in hand.
    int32_t frames_per_block_ = 0;
    int64_t cached_block_ = -1;
    std::vector<int16_t> block_;
    std::string raw_;
};

// A whole WAVE file of 16-bit samples (interleaved, `channels` of them)
// coded as format_tag: PCM (8 or 16 bits), µ-law, A-law or IMA ADPCM
// (block_align bytes a block; 0 picks 256 per channel).
std::string EncodeWaveFile(uint16_t format_tag, int channels, int rate, int bits, const std::vector<int16_t>& samples,
                           int block_align = 0);
// The WAVE file of PCM bytes already in the given format.
std::string WaveFileOfPcm(const TWaveFormat& format, std::string_view pcm);

// The samples of µ-law and A-law bytes.
int16_t MulawToLinear(uint8_t u);
int16_t AlawToLinear(uint8_t a);

// Writes 44100 Hz 16-bit stereo to a WAVE file as it comes; the sizes in the
// header are made right at Close (and by the destructor).
class TWaveRecorder {
public:
    explicit TWaveRecorder(const std::string& path);
    ~TWaveRecorder();
    TWaveRecorder(const TWaveRecorder&) = delete;
    TWaveRecorder& operator=(const TWaveRecorder&) = delete;

    void Write(const int16_t* frames, int count);
    void Close();
    int64_t FramesWritten() const { return frames_; }

private:
    std::unique_ptr<TFileStream> file_;
    int64_t frames_ = 0;
};

}  // namespace mivo
