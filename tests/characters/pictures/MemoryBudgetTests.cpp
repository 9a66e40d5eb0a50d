#include "characters/export/PictureExport.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/ZipWriter.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <FreeImage.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using characters::CCancelFlag;
using characters::CMemoryBudget;
using characters::CMemoryReservation;

namespace {

// Long enough for a thread that could go on to have done so.
void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Threads asking a budget for room, each noting when it got it.
class Askers {
public:
    explicit Askers(CMemoryBudget& budget) : budget_(budget) {}
    ~Askers() {
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Asks for `bytes` on a thread of its own and holds them until Let(name) or the end.
    void Ask(char name, std::uint64_t bytes, const CCancelFlag* cancel = nullptr) {
        threads_.emplace_back([this, name, bytes, cancel] {
            try {
                CMemoryReservation room = budget_.Reserve(bytes, cancel);
                Note(name);
                while (!released_[Index(name)].load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } catch (const characters::CCancelled&) {
                Note(static_cast<char>(name - 'A' + 'a')); // cancelled: in lower case
            }
        });
        Settle();
    }
    void Let(char name) {
        released_[Index(name)] = true;
        Settle();
    }
    std::string Granted() {
        const std::lock_guard lock(mutex_);
        return granted_;
    }

private:
    static std::size_t Index(char name) { return static_cast<std::size_t>(name - 'A'); }
    void Note(char name) {
        const std::lock_guard lock(mutex_);
        granted_ += name;
    }

    CMemoryBudget& budget_;
    std::mutex mutex_;
    std::string granted_;
    std::atomic<bool> released_[26]{};
    std::vector<std::thread> threads_; // last: joined before what they use goes
};

TEST(MemoryBudget, GrantsRoomInTheOrderAskedAndAloneWhenLargerThanAll) {
    CMemoryBudget budget(100);
    Askers askers(budget);
    askers.Ask('A', 60);
    askers.Ask('B', 60);
    askers.Ask('C', 10);
    EXPECT_EQ(askers.Granted(), "A") << "C would fit beside A but must not pass B";
    askers.Let('A');
    // B is granted first, but C may note its room before B does.
    std::string granted = askers.Granted();
    std::sort(granted.begin(), granted.end());
    EXPECT_EQ(granted, "ABC");
    EXPECT_EQ(budget.InUse(), 70u);

    askers.Ask('D', 150);
    askers.Ask('E', 1);
    EXPECT_EQ(askers.Granted().size(), 3u) << "D waits for B and C, E behind D";
    askers.Let('B');
    askers.Let('C');
    EXPECT_EQ(askers.Granted().substr(3), "D")
        << "more than the budget, once nothing else is reserved";
    EXPECT_EQ(budget.InUse(), 150u);
    askers.Let('D');
    EXPECT_EQ(askers.Granted().substr(3), "DE");
    askers.Let('E');
    EXPECT_EQ(budget.InUse(), 0u);
    EXPECT_EQ(budget.Highest(), 150u);
}

TEST(MemoryBudget, ACancelledWaitTakesNothingAndLetsTheNextIn) {
    CMemoryBudget budget(100);
    Askers askers(budget);
    CCancelFlag cancel;
    askers.Ask('A', 80);
    askers.Ask('B', 50, &cancel);
    askers.Ask('C', 10);
    EXPECT_EQ(askers.Granted(), "A");
    cancel.Cancel();
    Settle();
    // B gives up and C gets in; which of them notes it first is the threads' race.
    std::string granted = askers.Granted();
    std::sort(granted.begin(), granted.end());
    EXPECT_EQ(granted, "ACb");
    EXPECT_EQ(budget.InUse(), 90u);
    askers.Let('A');
    askers.Let('C');
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, ReservationsGiveTheirRoomBackOnce) {
    CMemoryBudget budget(100);
    CMemoryReservation moved;
    {
        CMemoryReservation room = budget.Reserve(40, nullptr);
        moved = std::move(room);
    }
    EXPECT_EQ(budget.InUse(), 40u);
    moved = budget.Reserve(30, nullptr);
    EXPECT_EQ(budget.InUse(), 30u);
    moved.Release();
    moved.Release();
    EXPECT_EQ(budget.InUse(), 0u);
    EXPECT_EQ(budget.Reserve(0, nullptr).Bytes(), 0u);
}

// The cost covers a picture one pixel wide, whose rows the codec pads to four bytes, and a JPEG
// decoded at an eighth.
TEST(MemoryBudget, DecodeCostCoversPaddedRowsAndScaledDecodes) {
    using characters::PictureFormat;
    EXPECT_EQ(characters::DecodeCost({.format = PictureFormat::bmp, .width = 1, .height = 1000}),
              12'000u);
    EXPECT_EQ(
        characters::DecodeCost({.format = PictureFormat::jpeg, .width = 4000, .height = 3001}, 8),
        3u * 4 * 500 * 376);
}

// The save's workers share the budget: pictures that do not fit beside each other are decoded
// one at a time, however many workers there are, and the package is still whole.
TEST(MemoryBudget, KeepsTheSaveWorkersPicturesWithinIt) {
    const testing_support::ScratchFolder folder;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(folder / (L"p" + std::to_wstring(i) + L".png"));
        picture_making::Save(picture_making::MakeNoise(300, 200, 24), FIF_PNG, paths.back());
    }
    const std::uint64_t cost = characters::DecodeCost(
        {.format = characters::PictureFormat::png, .width = 300, .height = 200});
    CMemoryBudget budget(cost * 3 / 2);
    const characters::ExportSettings shrinking{.keepOriginal = false,
                                               .fitIntoDimensions = true,
                                               .maxWidth = 100,
                                               .maxHeight = 100,
                                               .jpegQuality = 75};
    std::vector<characters::PictureToExport> pictures;
    for (std::wstring& path : paths)
        pictures.push_back({.path = &path, .settings = &shrinking});
    characters::CZipWriter writer;
    writer.Open(folder / L"out.zip");
    characters::CUsedEntryNames usedNames{};
    characters::ExportPictures(
        usedNames, pictures, writer,
        {.cancel = nullptr, .progress = nullptr, .workers = 4, .budget = &budget});
    writer.Close();
    EXPECT_EQ(budget.Highest(), cost);
    EXPECT_EQ(budget.InUse(), 0u);
    EXPECT_EQ(paths[3], L"p3.jpg");
}

} // namespace
