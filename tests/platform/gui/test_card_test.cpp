// The test card, drawn by sixteen threads at once into identical pictures.
// (The picture for a person to look at is written by gallery_test.cpp.)
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/gui/dc_fixture.h"
#include "tests/support/test_card.h"

namespace {

using lv::ImageDc;

// Draws the card once alone as the reference, then in all threads at once, and requires each
// thread's pixels and saved PNG bytes to match it. Each thread draws into its own context and
// writes only its own slot of the result vectors, which are sized beforehand, so no lock is
// needed.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TestCard : public lv_test::GuiTest {};

TEST_F(TestCard, SixteenThreadsDrawIdenticalPictures) {
  const std::string folder = lv_test::GalleryFolder("platform/threads");
  ImageDc alone(lv_test::kTestCardWidth, lv_test::kTestCardHeight);
  lv_test::DrawTestCard(alone);
  const std::string alonePath = folder + "/alone.png";
  ASSERT_TRUE(alone.GetBitmap().Save(alonePath));

  constexpr int kThreads = 16;
  std::vector<lv::Bitmap> frames(kThreads);
  std::vector<char> saved(kThreads, 0);  // not vector<bool>: its bits share words
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it.
    threads.emplace_back([t, &frames, &saved, &folder] {
      for (int round = 0; round < 3; ++round) {
        ImageDc dc(lv_test::kTestCardWidth, lv_test::kTestCardHeight);
        lv_test::DrawTestCard(dc);
        frames[t] = dc.GetBitmap();
      }
      saved[t] = frames[t].Save(folder + "/card_" + std::to_string(t) + ".png");
    });
  }
  // Joining comes before any further ASSERT: an early return with joinable threads would terminate
  // the program.
  for (std::thread& th : threads) th.join();
  const std::string expected = ReadAll(alonePath);
  // An unreadable file gives an empty string, and two of those would compare equal.
  ASSERT_FALSE(expected.empty());
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(saved[t]) << t;
    EXPECT_TRUE(frames[t].SamePixels(alone.GetBitmap())) << "thread " << t;
    EXPECT_EQ(ReadAll(folder + "/card_" + std::to_string(t) + ".png"), expected) << "thread " << t;
  }
}

}  // namespace
