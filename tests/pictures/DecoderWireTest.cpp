// SPDX-License-Identifier: GPL-2.0-or-later
// What the game makes of a helper's answer before it maps anything: a helper taken over by a
// crafted file chooses every byte of it.
#include "DecoderWire.h"
#include "Limits.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

using namespace pellarino;

namespace {

// Builds an answer that carries only geometry. Whole size is set to the same width and height, so
// a row in the table below varies just the numbers it passes, and a default format of four bytes a
// pixel makes width * 4 the shortest line that fits.
wire::TAnswer Picture(std::int32_t width, std::int32_t height, std::int32_t bytesPerLine,
                      QImage::Format format = QImage::Format_RGB32)
{
    wire::TAnswer answer;
    answer.Width = width;
    answer.Height = height;
    answer.BytesPerLine = bytesPerLine;
    answer.Format = static_cast<std::int32_t>(format);
    // The whole size repeats the picture's own, so the two never disagree in these cases.
    answer.WholeWidth = width;
    answer.WholeHeight = height;
    return answer;
}

// Lays the header's raw bytes first and the text straight behind them. TextLength is left as the
// caller set it, which lets a test send a text that contradicts its header.
std::string Message(const wire::TAnswer& head, const std::string& text = {})
{
    std::string message(sizeof head, '\0');
    std::memcpy(message.data(), &head, sizeof head);
    return message + text;
}

} // namespace

// Calls the geometry check on bare headers with no pixels behind them, so even sizes at the limit
// cost no memory.
TEST(DecoderWireTest, OnlyAPictureWithinThePixelLimitIsMapped)
{
    // Height at which lines of one four-byte pixel add up to the byte limit: 4 bytes a line is
    // accepted, while 68 bytes for the same pixels makes 17 times as much.
    const auto lines = static_cast<std::int32_t>(kMaxPictureBytes / 4);
    // Line lengths are judged against width * 4. For 100 pixels that is 400 bytes: 396 is too
    // short, 402 is no multiple of four and 468 has 68 bytes of padding, whereas 63 pixels (252
    // bytes) in 256 pass. The Indexed8 row has a line length that suits one byte a pixel, so its
    // format is what stands out.
    const struct {
        const char* What;
        wire::TAnswer Answer;
        bool Mapped;
    } cases[] = {
        {"a photo", Picture(4000, 3000, 16000), true},
        {"with transparency", Picture(64, 48, 256, QImage::Format_ARGB32_Premultiplied), true},
        {"padded a little", Picture(63, 10, 256), true},
        {"at the limit", Picture(1, lines, 4), true},
        {"padded past the limit", Picture(1, lines, 68), false},
        {"a padded line too many", Picture(1024, static_cast<std::int32_t>(kMaxPictureBytes / 4096), 4096 + 64), false},
        {"more pixels than the limit", Picture(20000, 20000, 80000), false},
        {"no width", Picture(0, 10, 0), false},
        {"negative height", Picture(10, -10, 40), false},
        {"lines shorter than their pixels", Picture(100, 10, 396), false},
        {"lines padded too much", Picture(100, 10, 468), false},
        {"lines not of whole pixels", Picture(100, 10, 402), false},
        {"a format the game does not draw", Picture(64, 48, 64, QImage::Format_Indexed8), false},
        {"no format", Picture(64, 48, 256, QImage::Format_Invalid), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire::SoundGeometry(c.Answer), c.Mapped) << c.What;
}

TEST(DecoderWireTest, AnAnswerThatIsNotExactlyOneOfOursIsRefused)
{
    // A valid failure that the rows below start from; its length of 5 matches "kaput", so the six
    // letters of "kaputt" leave one byte over.
    wire::TAnswer failed;
    failed.Failed = 1;
    failed.FailureKind = static_cast<std::uint8_t>(TFailureKind::Damaged);
    failed.FailureDetail = static_cast<std::uint8_t>(TFailureDetail::Other);
    failed.TextLength = 5;
    // Takes the header by value: each row spoils its own copy and the shared one stays valid for
    // the next.
    const auto with = [](wire::TAnswer head, auto change) {
        change(head);
        return head;
    };
    // In the row with the overlong text, length and text agree at kMaxText + 1, so the limit
    // itself has to refuse it, not a mismatch.
    const struct {
        const char* What;
        std::string Message;
        bool Read;
    } cases[] = {
        {"a failure with its text", Message(failed, "kaputt"), false},
        {"a failure with its text, exactly", Message(failed, "kaput"), true},
        {"nothing", std::string(), false},
        {"cut short", Message(failed).substr(0, sizeof failed - 1), false},
        {"another magic", Message(with(failed, [](auto& h) { h.Magic ^= 1; }), "kaput"), false},
        {"failed neither yes nor no", Message(with(failed, [](auto& h) { h.Failed = 2; }), "kaput"), false},
        {"a kind there is not", Message(with(failed, [](auto& h) { h.FailureKind = 200; }), "kaput"), false},
        {"a detail there is not", Message(with(failed, [](auto& h) { h.FailureDetail = 200; }), "kaput"), false},
        {"a format there is not", Message(with(failed, [](auto& h) { h.FailureFormat = 200; }), "kaput"), false},
        {"a text longer than allowed",
         Message(with(failed, [](auto& h) { h.TextLength = static_cast<std::uint32_t>(wire::kMaxText + 1); }),
                 std::string(wire::kMaxText + 1, 'x')),
         false},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a failure read earlier cannot pass for this row's.
        std::optional<TPictureFailure> failure;
        EXPECT_EQ(wire::ReadAnswer(c.Message, failure).has_value(), c.Read) << c.What;
        if (c.Read) {
            // The empty default turns a missing failure into a failed comparison instead of an
            // access to an empty optional.
            EXPECT_EQ(failure.value_or(TPictureFailure{}).Text, "kaput") << c.What;
        }
    }
}

TEST(DecoderWireTest, AConvertersAnswerIsReadOnlyWithExactlyItsPixels)
{
    // Three pixels of four bytes make 12 bytes a line and 24 for both lines; the cases below cut,
    // extend or contradict that amount.
    QImage blue(3, 2, QImage::Format_RGB32);
    blue.fill(QColor(0x1E88E5));
    TDecodeAnswer drawn;
    drawn.Image = blue;
    const std::string sound = wire::AnswerWithPixels(drawn);
    TDecodeAnswer refused;
    refused.Failure = TPictureFailure::Of(TFailureKind::TooLarge, TFailureDetail::MetafileTooComplex, {});
    const std::string failure = wire::AnswerWithPixels(refused);
    // Copies the header out of the valid stream, changes it and puts the untouched pixels back
    // behind it, so only the header is false.
    const auto head = [&](auto change) {
        wire::TAnswer told;
        std::memcpy(&told, sound.data(), sizeof told);
        change(told);
        return std::string(reinterpret_cast<const char*>(&told), sizeof told) + sound.substr(sizeof told);
    };
    // A height of 3 would need 36 bytes and a line length of 16 would need 32, but 24 follow. The
    // failure with 24 bytes behind it carries as much as this picture's pixels would, yet a
    // failure must end with its own data.
    const struct {
        const char* What;
        std::string Stream;
        bool Read;
    } cases[] = {
        {"a picture", sound, true},
        {"a failure", failure, true},
        {"nothing", std::string(), false},
        {"an SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
        {"a bitmap file", "BM" + std::string(60, '\xff'), false},
        {"a pixel short", sound.substr(0, sound.size() - 4), false},
        {"a pixel over", sound + std::string(4, '\0'), false},
        {"a failure with pixels behind it", failure + std::string(24, '\0'), false},
        {"no picture and no failure", head([](auto& h) { h.Width = 0; }), false},
        {"more lines than it has", head([](auto& h) { h.Height = 3; }), false},
        {"lines longer than told", head([](auto& h) { h.BytesPerLine = 16; }), false},
        {"a format the game does not draw", head([](auto& h) { h.Format = QImage::Format_Indexed8; }), false},
    };
    for (const auto& c : cases) {
        const auto read = wire::ReadAnswerWithPixels(c.Stream);
        EXPECT_EQ(read.has_value(), c.Read) << c.What;
    }
    // The loop checks only whether a stream is accepted; from here the contents have to survive
    // the round trip too.
    const auto picture = wire::ReadAnswerWithPixels(sound);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Image, blue);
    const auto told = wire::ReadAnswerWithPixels(failure);
    // Both levels are asserted first, because the next line dereferences the answer and the
    // failure inside it.
    ASSERT_TRUE(told && told->Failure);
    EXPECT_EQ(told->Failure->Detail, TFailureDetail::MetafileTooComplex);
}
