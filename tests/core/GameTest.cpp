// SPDX-License-Identifier: GPL-2.0-or-later
#include "Errors.h"
#include "Game.h"
#include "GameFixtures.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>

using namespace pellarino;
using fixtures::PartnerOf;

namespace {

// Records what each card's picture control shows and everything the rules asked for.
class TRecordingView final : public IBoardView {
public:
    std::map<int, std::string> Shows; // card -> "" (nothing), "back" or the picture's path
    std::vector<std::string> Log;
    std::set<std::string> FailingPaths;
    std::set<int> Pending; // cards whose picture is still being decoded
    bool BackFails = false;
    int Beeps = 0;
    int Pauses = 0;
    std::function<void(int)> OnPause; // runs nested commands inside a pause step

    void ShowBack(int card) override
    {
        if (BackFails)
            throw EError("EFOpenError", "Datei Bilder\\Blattteil.jpg kann nicht geöffnet werden");
        Shows[card] = "back";
        Log.push_back("back " + std::to_string(card));
    }
    void ShowPicture(int card, const std::string& path) override
    {
        if (FailingPaths.count(path))
            throw EError("EFOpenError", "Datei " + path + " kann nicht geöffnet werden");
        Shows[card] = path;
        Log.push_back("picture " + std::to_string(card));
    }
    void ClearPicture(int card) override
    {
        Shows[card] = "";
        Log.push_back("clear " + std::to_string(card));
    }
    bool PictureShown(int card) override { return Pending.count(card) == 0; }
    void Beep() override { ++Beeps; }
    void PauseStep() override
    {
        ++Pauses;
        // A copy, so the hook may replace itself while it runs.
        if (auto hook = OnPause)
            hook(Pauses);
    }
    void PictureWaitStep(const std::function<bool()>&) override { PauseStep(); }
};

// Draws from a script first, then from a rule; a draw nobody planned fails the test.
class TScriptedRandom final : public IRandom {
public:
    std::deque<std::int32_t> Script;
    std::function<std::int32_t(std::int32_t)> Rule;
    std::map<std::int32_t, int> DrawsFor; // n -> number of draws

    std::int32_t Draw(std::int32_t n) override
    {
        ++DrawsFor[n];
        if (!Script.empty()) {
            const auto v = Script.front();
            Script.pop_front();
            return v;
        }
        if (Rule)
            return Rule(n);
        ADD_FAILURE() << "unplanned draw for " << n;
        return 0;
    }
    // Counted like draws, and they use up the script as draws would.
    void Discard(std::int64_t count, std::int32_t n) override
    {
        Discarded += count;
        for (; count > 0; --count) {
            ++DrawsFor[n];
            if (!Script.empty())
                Script.pop_front();
        }
    }
    std::int64_t Discarded = 0;
};

TLines Pictures(int count)
{
    TLines list;
    for (int i = 0; i < count; ++i)
        list.push_back("Bilder\\P" + std::to_string(i) + ".jpg");
    return list;
}

class GameTest : public ::testing::Test {
protected:
    TRecordingView View;
    TScriptedRandom Scripted;
    TRandom Seeded;

    std::unique_ptr<TGame> Make(IRandom& random, int cols, int rows, int pictures)
    {
        auto game = std::make_unique<TGame>(View, random);
        game->SetPlayList(Pictures(pictures));
        game->BuildBoard(cols, rows);
        return game;
    }

    // A game on a fresh board, dealt with the option on and a seeded generator.
    std::unique_ptr<TGame> Dealt(std::uint32_t seed, int cols, int rows, int pictures)
    {
        Seeded.Seed(seed);
        auto game = Make(Seeded, cols, rows, pictures);
        game->Deal(true);
        return game;
    }

    // A click that the rules ignore asks the view for nothing.
    bool ClickChangesNothing(TGame& game, int card)
    {
        const auto logged = View.Log.size();
        game.CardClick(card);
        return View.Log.size() == logged;
    }

    // Cards in order of their picture's position: position -> card numbers.
    static std::map<int, std::vector<int>> Pairs(const TGame& game)
    {
        std::map<int, std::vector<int>> pairs;
        for (int n = 1; n <= game.CardsBuilt(); ++n)
            if (game.Card(n).PicIndex >= 0)
                pairs[game.Card(n).PicIndex].push_back(n);
        return pairs;
    }

    // The face-up pair of a dealt game: the first card and one with another picture.
    static std::pair<int, int> MismatchOf(const TGame& game)
    {
        for (int n = 2; n <= game.CardsBuilt(); ++n)
            if (game.Card(n).PicIndex != game.Card(1).PicIndex)
                return {1, n};
        return {0, 0};
    }
};

} // namespace

TEST_F(GameTest, DealingWithTheOptionOnGivesDistinctPairsFaceDown)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        Seeded.Seed(seed);
        View = TRecordingView();
        auto game = Make(Seeded, 5, 4, 12);
        game->Deal(true);
        const auto pairs = Pairs(*game);
        ASSERT_EQ(pairs.size(), 10u) << "seed " << seed;
        for (const auto& [pos, cards] : pairs)
            EXPECT_EQ(cards.size(), 2u) << "seed " << seed;
        for (int n = 1; n <= 20; ++n) {
            EXPECT_FALSE(game->Card(n).FaceUp);
            EXPECT_EQ(View.Shows[n], "back");
        }
        EXPECT_TRUE(game->GameOn());
        EXPECT_EQ(game->Turned(), 0);
        EXPECT_EQ(View.Pauses, 1);
    }
}

TEST_F(GameTest, EveryPartnerHasAHigherNumberThanItsCard)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        Seeded.Seed(seed);
        View = TRecordingView();
        auto game = Make(Seeded, 7, 5, 40);
        game->Deal(false);
        // Backs go on in dealing order: a card, then its partner.
        std::vector<int> order;
        for (const auto& entry : View.Log)
            if (entry.rfind("back ", 0) == 0)
                order.push_back(std::stoi(entry.substr(5)));
        ASSERT_EQ(order.size(), 34u);
        for (std::size_t k = 0; k < order.size(); k += 2)
            EXPECT_LT(order[k], order[k + 1]) << "seed " << seed;
    }
}

TEST_F(GameTest, WithTheOptionOffThePositionsMayRepeat)
{
    // Every picture draw gives 0; the partner draws walk down from card 20.
    int next = 20;
    Scripted.Rule = [&](std::int32_t n) -> std::int32_t {
        if (n == 20) {
            for (;;) {
                const int candidate = next--;
                if (candidate >= 1)
                    return candidate - 1;
                next = 20;
            }
        }
        return 0;
    };
    auto game = Make(Scripted, 5, 4, 12);
    game->Deal(false);
    const auto pairs = Pairs(*game);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.begin()->second.size(), 20u);
    EXPECT_EQ(Scripted.DrawsFor[12], 10); // one picture draw per pair, none rejected
}

TEST_F(GameTest, ThreeEntriesOnFiveByFourAreAllUsedAndSevenPairsRepeat)
{
    auto game = Dealt(7, 5, 4, 3);
    const auto pairs = Pairs(*game);
    ASSERT_EQ(pairs.size(), 3u);
    std::size_t cards = 0;
    for (const auto& [pos, members] : pairs)
        cards += members.size();
    EXPECT_EQ(cards, 20u);
}

TEST_F(GameTest, TheBudgetAllowsExactlyTenThousandComparedDrawsThenTakesOneUnchecked)
{
    // Two pairs on a 2 x 2 board, and every picture draw gives 0. Card 1 gets position 0 and
    // partner card 4; card 2 then finds card 3 as its partner. With two pictures the second
    // pair's draws are compared until the budget is spent; with one, every picture is already on
    // the board, so the game lets the generator skip the compared draws at once (the program's
    // generator skips them without stepping: nobody looks at them).
    const struct {
        int Pictures;
        std::int64_t Discarded;
    } cases[] = {{2, 0}, {1, TGame::kDrawBudget}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pictures);
        TScriptedRandom random;
        auto game = Make(random, 2, 2, c.Pictures);
        random.Script = {0, 3};
        random.Rule = [](std::int32_t n) -> std::int32_t { return n == 4 ? 2 : 0; };
        game->Deal(true);
        // First pair: one draw. Second pair: the budget's compared draws, then one unchecked.
        EXPECT_EQ(random.DrawsFor[c.Pictures], 1 + TGame::kDrawBudget + 1);
        EXPECT_EQ(random.Discarded, c.Discarded);
        for (int card = 1; card <= 4; ++card)
            EXPECT_EQ(game->Card(card).PicIndex, 0) << card;
    }
}

TEST_F(GameTest, OnBoardAgreesWithAScanOfTheCardsAfterEveryStep)
{
    struct TCase {
        int Cols, Rows, Pictures;
        bool NoDoubles;
    };
    const TCase cases[] = {{5, 4, 12, true}, {5, 4, 3, true}, {5, 4, 1, false}, {3, 3, 2, true},
                           {7, 5, 40, false}, {10, 10, 60, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Cols << " x " << c.Rows << ", " << c.Pictures << " pictures, option " << c.NoDoubles);
        TGame* game = nullptr;
        int checks = 0;
        auto agree = [&] {
            if (!game)
                return;
            ++checks;
            for (std::int32_t p = -1; p <= c.Pictures; ++p) {
                bool scanned = false;
                for (int n = 1; n <= game->CardsBuilt(); ++n)
                    scanned = scanned || game->Card(n).PicIndex == p;
                const auto listed = static_cast<std::int32_t>(game->PlayList().size());
                ASSERT_EQ(game->OnBoard(p), p >= 0 && p < listed && scanned) << "position " << p;
            }
        };
        View.OnPause = [&](int) { agree(); };
        Seeded.Seed(11);
        auto owned = Make(Seeded, c.Cols, c.Rows, c.Pictures);
        game = owned.get();
        game->Deal(c.NoDoubles);
        agree();
        // Play the whole board: pairs leave it, mismatches turn back, a shorter list comes in.
        for (int a = 1; a <= game->CardsBuilt(); ++a)
            for (int b = a + 1; b <= game->CardsBuilt(); ++b)
                if (game->Card(a).PicIndex != -1 && game->Card(a).PicIndex == game->Card(b).PicIndex) {
                    game->CardClick(a);
                    game->CardClick(b);
                    agree();
                    break;
                }
        game->Deal(c.NoDoubles);
        game->SetPlayList(Pictures(c.Pictures / 2));
        agree();
        View.OnPause = nullptr;
        EXPECT_GT(checks, 2);
    }
}

TEST_F(GameTest, OddBoardLeavesOneSpareCardThatIgnoresClicks)
{
    auto game = Dealt(3, 3, 3, 10);
    int spare = 0;
    for (int n = 1; n <= 9; ++n)
        if (game->Card(n).PicIndex == -1) {
            EXPECT_EQ(spare, 0);
            spare = n;
        }
    ASSERT_NE(spare, 0);
    EXPECT_EQ(View.Shows[spare], "");
    EXPECT_TRUE(ClickChangesNothing(*game, spare));
    EXPECT_EQ(View.Beeps, 0);
    EXPECT_EQ(game->Turned(), 0);
}

TEST_F(GameTest, EmptyPlayListDealsSilentlyAndTurningACardFails)
{
    auto game = Dealt(5, 5, 4, 0);
    EXPECT_TRUE(game->GameOn());
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(game->Card(n).PicIndex, 0);
    try {
        game->CardClick(1);
        FAIL() << "turning a card of an empty play list must fail";
    } catch (const EError& error) {
        EXPECT_STREQ(error.what(), "Der Index der Liste überschreitet das Maximum (0)");
    }
    EXPECT_FALSE(game->Card(1).FaceUp);
    EXPECT_EQ(View.Shows[1], "back");
    EXPECT_EQ(game->Turned(), 0);
}

TEST_F(GameTest, BeforeTheFirstDealAClickDoesNothing)
{
    auto game = Make(Seeded, 5, 4, 10);
    game->CardClick(3);
    EXPECT_TRUE(View.Log.empty());
    EXPECT_EQ(View.Beeps, 0);
}

TEST_F(GameTest, AMoveShowsTheFirstCardAndIgnoresASecondClickOnIt)
{
    auto game = Dealt(11, 5, 4, 10);
    game->CardClick(1);
    EXPECT_EQ(View.Shows[1], game->PlayList()[game->Card(1).PicIndex]);
    EXPECT_EQ(game->Turned(), 1);
    EXPECT_TRUE(ClickChangesNothing(*game, 1));
    EXPECT_EQ(game->Turned(), 1);
}

TEST_F(GameTest, AMatchEmptiesBothCardsAfterTwoPauseSteps)
{
    auto game = Dealt(12, 5, 4, 10);
    const int partner = PartnerOf(*game, 1);
    View.Pauses = 0;
    game->CardClick(1);
    game->CardClick(partner);
    EXPECT_EQ(View.Pauses, 2);
    EXPECT_EQ(View.Shows[1], "");
    EXPECT_EQ(View.Shows[partner], "");
    EXPECT_EQ(game->Card(1).PicIndex, -1);
    EXPECT_EQ(game->Card(partner).PicIndex, -1);
    EXPECT_TRUE(game->Card(1).FaceUp); // a matched card keeps its flag
    EXPECT_EQ(game->Turned(), 0);
    // Out of play for the rest of the game, as found; the next deal finds nothing any more.
    EXPECT_TRUE(ClickChangesNothing(*game, 1));
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(game->Card(n).Found, n == 1 || n == partner) << n;
    game->Deal(true);
    EXPECT_FALSE(game->Card(1).Found);
    EXPECT_FALSE(game->Card(partner).Found);
}

TEST_F(GameTest, AMismatchTurnsBothBackAfterFourPauseStepsAndClicksMeanwhileBeep)
{
    auto game = Dealt(13, 5, 4, 10);
    const auto [a, b] = MismatchOf(*game);
    View.Pauses = 0;
    View.OnPause = [&](int) {
        game->CardClick(5);
        game->CardClick(a);
    };
    game->CardClick(a);
    game->CardClick(b);
    EXPECT_EQ(View.Pauses, 4);
    EXPECT_EQ(View.Beeps, 8);
    EXPECT_EQ(View.Shows[a], "back");
    EXPECT_EQ(View.Shows[b], "back");
    EXPECT_FALSE(game->Card(a).FaceUp);
    EXPECT_FALSE(game->Card(b).FaceUp);
    EXPECT_FALSE(game->Card(5).FaceUp);
    EXPECT_EQ(game->Turned(), 0);
    // Both can be turned again.
    game->CardClick(a);
    EXPECT_TRUE(game->Card(a).FaceUp);
}

TEST_F(GameTest, TwoCardsWithTheSameFileButDifferentPositionsAreNoPair)
{
    Scripted.Script = {0, 1, 1, 3}; // cards 1 and 2 get position 0, cards 3 and 4 position 1
    auto game = std::make_unique<TGame>(View, Scripted);
    game->SetPlayList({"Hund.jpg", "Hund.jpg"});
    game->BuildBoard(2, 2);
    game->Deal(false);
    ASSERT_EQ(game->Card(1).PicIndex, 0);
    ASSERT_EQ(game->Card(3).PicIndex, 1);
    game->CardClick(1);
    game->CardClick(3);
    EXPECT_EQ(View.Shows[1], "back");
    EXPECT_EQ(View.Shows[3], "back");
}

TEST_F(GameTest, TurnAllInMidMoveJudgesNoCardThePlayerDidNotTurn)
{
    // A 5 x 4 board of ten pictures dealt in order: picture k to the k-th free card and its
    // partner. Paired from the outside in, cards 1 and 20 match; paired with their neighbours,
    // they do not. Either way they are not the move's cards and stay as they are.
    const struct {
        const char* Name;
        bool Match;
    } cases[] = {{"outside in", true}, {"neighbours", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedRandom random;
        TRecordingView view;
        TGame game(view, random);
        game.SetPlayList(Pictures(10));
        game.BuildBoard(5, 4);
        for (int k = 0; k < 10; ++k) {
            const int card = c.Match ? k + 1 : 2 * k + 1;
            const int partner = c.Match ? 20 - k : card + 1;
            random.Script.insert(random.Script.end(), {k, partner - 1});
        }
        game.Deal(true);
        ASSERT_EQ(game.Card(1).PicIndex == game.Card(20).PicIndex, c.Match);

        game.CardClick(7);
        game.TurnAll();
        EXPECT_FALSE(game.Card(7).FaceUp);
        EXPECT_EQ(view.Shows[7], "back");
        for (int n = 1; n <= 20; ++n)
            if (n != 7) {
                EXPECT_TRUE(game.Card(n).FaceUp) << n;
            }
        EXPECT_EQ(game.Turned(), 1);

        // Turning card 7 again ends the move without a verdict: nothing leaves the board and
        // nothing turns back.
        game.CardClick(7);
        EXPECT_EQ(game.Turned(), 0);
        EXPECT_EQ(view.Pauses, 1); // the deal's
        for (int n = 1; n <= 20; ++n) {
            EXPECT_TRUE(game.Card(n).FaceUp) << n;
            EXPECT_NE(game.Card(n).PicIndex, -1) << n;
        }

        // "Alle umdrehen" hides them all again, and the next move is judged as usual.
        game.TurnAll();
        const int partner = PartnerOf(game, 1);
        game.CardClick(partner);
        game.CardClick(1);
        EXPECT_EQ(game.Card(1).PicIndex, -1);
        EXPECT_EQ(game.Card(partner).PicIndex, -1);
    }
}

TEST_F(GameTest, TurnAllTwiceInMidMoveLetsTheMoveGoOn)
{
    auto game = Dealt(25, 5, 4, 10);
    const auto [a, b] = MismatchOf(*game);
    game->CardClick(b);
    game->TurnAll();
    game->TurnAll();
    EXPECT_TRUE(game->Card(b).FaceUp);
    for (int n = 1; n <= 20; ++n)
        if (n != b) {
            EXPECT_FALSE(game->Card(n).FaceUp) << n;
        }
    game->CardClick(a);
    EXPECT_EQ(View.Pauses, 1 + 4);
    EXPECT_FALSE(game->Card(a).FaceUp);
    EXPECT_FALSE(game->Card(b).FaceUp);
    EXPECT_EQ(game->Turned(), 0);
}

TEST_F(GameTest, TurnAllTwiceShowsAndHidesEveryCardInPlay)
{
    auto game = Dealt(15, 3, 3, 10);
    game->TurnAll();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(View.Shows[n].empty(), game->Card(n).PicIndex == -1);
    game->TurnAll();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(View.Shows[n], game->Card(n).PicIndex == -1 ? "" : "back");
}

TEST_F(GameTest, APictureThatFailsLeavesTheCardFaceDownAndInPlay)
{
    auto game = Dealt(16, 5, 4, 10);
    View.FailingPaths.insert(game->PlayList()[game->Card(1).PicIndex]);
    const auto logged = View.Log.size();
    EXPECT_THROW(game->CardClick(1), EError);
    EXPECT_FALSE(game->Card(1).FaceUp);
    EXPECT_NE(game->Card(1).PicIndex, -1);
    EXPECT_EQ(View.Shows[1], "back");
    EXPECT_EQ(View.Log.size(), logged);
    EXPECT_EQ(game->Turned(), 0);
    // It can be tried again, and fails again the same way.
    EXPECT_THROW(game->CardClick(1), EError);
    EXPECT_FALSE(game->Card(1).FaceUp);
    EXPECT_EQ(game->Turned(), 0);
}

TEST_F(GameTest, AfterAFailedCardTheNextPairIsJudgedWhereverTheCardsLie)
{
    // Every picture but the failing one as the pair, and each of the failing picture's two
    // cards as the failed one: the failed card lies before, between and after the pair.
    const int failingPicture = 0;
    std::set<std::string> orders;
    for (int pair = 1; pair < 10; ++pair) {
        for (int which = 0; which < 2; ++which) {
            TRecordingView view;
            Seeded.Seed(26);
            TGame game(view, Seeded);
            game.SetPlayList(Pictures(10));
            game.BuildBoard(5, 4);
            game.Deal(true);
            view.FailingPaths.insert(game.PlayList()[failingPicture]);
            const auto cards = Pairs(game);
            const int failed = cards.at(failingPicture)[static_cast<std::size_t>(which)];
            const int first = cards.at(pair)[0];
            const int second = cards.at(pair)[1];
            SCOPED_TRACE(std::to_string(failed) + " then " + std::to_string(first) + ", " + std::to_string(second));
            orders.insert(failed < first ? "before" : failed < second ? "between" : "after");

            EXPECT_THROW(game.CardClick(failed), EError);
            game.CardClick(second);
            game.CardClick(first);
            EXPECT_EQ(game.Card(first).PicIndex, -1);
            EXPECT_EQ(game.Card(second).PicIndex, -1);
            EXPECT_EQ(view.Shows[first], "");
            EXPECT_EQ(view.Shows[second], "");
            EXPECT_EQ(game.Turned(), 0);
            for (int n = 1; n <= 20; ++n) {
                EXPECT_FALSE(game.Card(n).FaceUp && game.Card(n).PicIndex != -1) << n;
            }
            EXPECT_NE(game.Card(failed).PicIndex, -1);
        }
    }
    EXPECT_EQ(orders, (std::set<std::string>{"before", "between", "after"}));
}

TEST_F(GameTest, ASecondCardThatFailsLeavesTheFirstWaitingForItsPartner)
{
    auto game = Dealt(27, 5, 4, 10);
    const auto [a, b] = MismatchOf(*game);
    View.FailingPaths.insert(game->PlayList()[game->Card(b).PicIndex]);
    game->CardClick(a);
    EXPECT_THROW(game->CardClick(b), EError);
    EXPECT_TRUE(game->Card(a).FaceUp);
    EXPECT_FALSE(game->Card(b).FaceUp);
    EXPECT_EQ(game->Turned(), 1);
    EXPECT_EQ(View.Pauses, 1);
    game->CardClick(PartnerOf(*game, a));
    EXPECT_EQ(game->Card(a).PicIndex, -1);
    EXPECT_EQ(game->Turned(), 0);
}

TEST_F(GameTest, ABackThatFailsInAMismatchLeavesTheCountAtTwo)
{
    auto game = Dealt(17, 5, 4, 10);
    const auto [a, b] = MismatchOf(*game);
    game->CardClick(a);
    View.BackFails = true;
    EXPECT_THROW(game->CardClick(b), EError);
    EXPECT_TRUE(game->Card(a).FaceUp);
    EXPECT_TRUE(game->Card(b).FaceUp);
    EXPECT_EQ(View.Shows[b], game->PlayList()[game->Card(b).PicIndex]);
    EXPECT_EQ(game->Turned(), 2);
    game->CardClick(10);
    EXPECT_EQ(View.Beeps, 1);
}

TEST_F(GameTest, TurnAllGoesOnPastAFailingPictureAndReportsItOnce)
{
    auto game = Dealt(18, 5, 4, 10);
    const auto failingPath = game->PlayList()[game->Card(5).PicIndex];
    View.FailingPaths.insert(failingPath);
    EXPECT_THROW(game->TurnAll(), EError);
    for (int n = 1; n <= 20; ++n) {
        const bool failing = game->PlayList()[game->Card(n).PicIndex] == failingPath;
        EXPECT_EQ(game->Card(n).FaceUp, !failing) << n;
        EXPECT_EQ(View.Shows[n], failing ? "back" : game->PlayList()[game->Card(n).PicIndex]) << n;
    }
    // Hidden again: the failing cards are tried once more and stay face down with the rest.
    EXPECT_THROW(game->TurnAll(), EError);
    for (int n = 1; n <= 20; ++n)
        EXPECT_FALSE(game->Card(n).FaceUp) << n;

    // Two failing pictures, four cards: one report that counts the pictures.
    int other = 1;
    while (game->Card(other).PicIndex == game->Card(5).PicIndex)
        ++other;
    View.FailingPaths.insert(game->PlayList()[game->Card(other).PicIndex]);
    try {
        game->TurnAll();
        ADD_FAILURE() << "no failure reported";
    } catch (const EPicturesFailed& failure) {
        EXPECT_EQ(failure.Count(), 2);
    }
}

TEST_F(GameTest, APictureThatFailsAfterItsCardWasTurnedLeavesTheCardFaceDownAndInPlay)
{
    // F and F2 carry the picture that fails while it is decoded, X and X2 another one, Q and Q2
    // a third. The failure reaches the game at different moments of a move; afterwards the card
    // that is left face up (if any) is the first of the move, and every real pair still leaves.
    struct TCards {
        int F, F2, X, X2, Q, Q2;
    };
    using TAct = std::function<void(TGame&, TRecordingView&, const TCards&)>;
    const auto failAtStep = [](TGame& game, TRecordingView& view, int step, int card) {
        view.OnPause = [&game, &view, step, card](int n) {
            if (n >= step) {
                view.OnPause = nullptr;
                view.Pending.erase(card);
                game.PictureFailed(card);
            }
        };
    };
    const struct {
        const char* Name;
        TAct Act;
        int Survivor; // 0: none, 1: X, 2: F
        int Pauses;   // pause steps in all, the deal's one among them: a withdrawn card ends the pause
    } cases[] = {
        {"the first card of a move", [](TGame& g, TRecordingView&, const TCards& c) {
             g.CardClick(c.F);
             g.PictureFailed(c.F);
         }, 0, 1},
        {"the second card, as the pause begins", [&](TGame& g, TRecordingView& v, const TCards& c) {
             g.CardClick(c.X);
             failAtStep(g, v, v.Pauses + 1, c.F);
             g.CardClick(c.F);
         }, 1, 2},
        {"the first card, late in the pause", [&](TGame& g, TRecordingView& v, const TCards& c) {
             g.CardClick(c.F);
             failAtStep(g, v, v.Pauses + 3, c.F);
             g.CardClick(c.X);
         }, 1, 4},
        {"the second card of a matching pair", [&](TGame& g, TRecordingView& v, const TCards& c) {
             g.CardClick(c.F);
             failAtStep(g, v, v.Pauses + 1, c.F2);
             g.CardClick(c.F2);
         }, 2, 2},
        {"a card the judging waits for", [&](TGame& g, TRecordingView& v, const TCards& c) {
             v.Pending = {c.F};
             g.CardClick(c.X);
             failAtStep(g, v, v.Pauses + 1, c.F);
             g.CardClick(c.F);
         }, 1, 2},
        {"during Alle umdrehen", [](TGame& g, TRecordingView&, const TCards& c) {
             g.TurnAll();
             g.PictureFailed(c.F);
             g.PictureFailed(c.F2);
             // Turned again they are tried once more, and fail once more.
             g.TurnAll();
             g.PictureFailed(c.F2);
             g.PictureFailed(c.F);
         }, 0, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        TRecordingView view;
        Seeded.Seed(31);
        TGame game(view, Seeded);
        game.SetPlayList(Pictures(10));
        game.BuildBoard(5, 4);
        game.Deal(true);
        const auto pairs = Pairs(game);
        const TCards c{pairs.at(0)[0], pairs.at(0)[1], pairs.at(1)[0], pairs.at(1)[1], pairs.at(2)[0], pairs.at(2)[1]};

        test.Act(game, view, c);
        EXPECT_EQ(view.Pauses, test.Pauses);
        for (const int failed : {c.F, c.F2}) {
            if (test.Survivor == 2 && failed == c.F)
                continue;
            EXPECT_FALSE(game.Card(failed).FaceUp) << failed;
            EXPECT_EQ(view.Shows[failed], "back") << failed;
            EXPECT_NE(game.Card(failed).PicIndex, -1) << failed;
        }
        const int survivor = test.Survivor == 1 ? c.X : test.Survivor == 2 ? c.F : 0;
        EXPECT_EQ(game.Turned(), survivor ? 1 : 0);
        for (int n = 1; n <= 20; ++n)
            EXPECT_EQ(game.Card(n).FaceUp && game.Card(n).PicIndex != -1, n == survivor) << n;

        // The move goes on with the card left face up, and the next real pair leaves.
        if (survivor) {
            const int partner = PartnerOf(game, survivor);
            game.CardClick(partner);
            EXPECT_EQ(game.Card(survivor).PicIndex, -1);
            EXPECT_EQ(game.Card(partner).PicIndex, -1);
        }
        game.CardClick(c.Q2);
        game.CardClick(c.Q);
        EXPECT_EQ(game.Card(c.Q).PicIndex, -1);
        EXPECT_EQ(view.Shows[c.Q], "");
        EXPECT_EQ(game.Turned(), 0);
        EXPECT_NE(game.Card(c.F).PicIndex == -1, test.Survivor != 2);
    }
}

TEST_F(GameTest, AFailureReportedForACardNotShowingItsPictureChangesNothing)
{
    auto game = Dealt(32, 5, 4, 10);
    const auto [a, b] = MismatchOf(*game);
    game->CardClick(a);
    game->CardClick(b); // turned back after the pause
    const auto logged = View.Log.size();
    for (const int card : {a, b, 0, 21, -3})
        game->PictureFailed(card);
    EXPECT_EQ(View.Log.size(), logged);
    game->CardClick(a);
    EXPECT_EQ(game->Turned(), 1);
    EXPECT_TRUE(game->Card(a).FaceUp);
}

TEST_F(GameTest, TheJudgingWaitsForPicturesStillBeingDecodedBeforeItsPause)
{
    auto game = Dealt(33, 5, 4, 10);
    const int partner = PartnerOf(*game, 1);
    View.Pending = {partner};
    View.OnPause = [&](int) {
        if (View.Pauses == 1 + 3)
            View.Pending.clear(); // drawn during the third step
    };
    game->CardClick(1);
    game->CardClick(partner);
    EXPECT_EQ(View.Pauses, 1 + 3 + 2);
    EXPECT_EQ(game->Card(1).PicIndex, -1);
    // A picture that never arrives holds the judging for a bounded time only.
    auto other = Dealt(34, 5, 4, 10);
    const int pauses = View.Pauses;
    View.Pending = {1};
    other->CardClick(1);
    other->CardClick(PartnerOf(*other, 1));
    EXPECT_EQ(View.Pauses - pauses, TGame::kPictureWaitSteps + 2);
}

TEST_F(GameTest, TurnAllStopsAtACardBackThatFails)
{
    auto game = Dealt(18, 5, 4, 10);
    game->CardClick(5);
    View.BackFails = true;
    EXPECT_THROW(game->TurnAll(), EError);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(game->Card(n).FaceUp, n < 5) << n;
}

TEST_F(GameTest, ABackThatFailsWhileDealingEndsTheDealWithoutAGame)
{
    Seeded.Seed(19);
    auto game = Make(Seeded, 5, 4, 10);
    View.BackFails = true;
    EXPECT_THROW(game->Deal(true), EError);
    EXPECT_FALSE(game->GameOn());
    EXPECT_NE(game->Card(1).PicIndex, -1);
    for (int n = 2; n <= 20; ++n)
        EXPECT_EQ(game->Card(n).PicIndex, -1) << n;
    EXPECT_EQ(View.Shows[1], "");
    View.BackFails = false;
    game->CardClick(1); // with no game in progress the card turns over, counting nothing
    EXPECT_TRUE(game->Card(1).FaceUp);
    EXPECT_EQ(View.Shows[1], game->PlayList()[game->Card(1).PicIndex]);
    EXPECT_EQ(game->Turned(), 0);
    game->CardClick(1);
    EXPECT_EQ(View.Shows[1], "back");
}

TEST_F(GameTest, WithoutABoardNothingIsDealtOrTurned)
{
    TGame game(View, Seeded);
    game.SetPlayList(Pictures(10));
    game.SetSize(5, 4);
    EXPECT_EQ(game.CardCount(), 20);
    game.Deal(true);
    game.TurnAll();
    game.CardClick(1);
    EXPECT_TRUE(View.Log.empty());
    EXPECT_EQ(game.CardsBuilt(), 0);
}

TEST_F(GameTest, ImpossibleBoardSizesAreRefusedBeforeAnythingChanges)
{
    auto game = Make(Seeded, 5, 4, 10);
    for (const auto& [cols, rows] : {std::pair{-5, 7}, {5, -1}, {51, 4}, {5, 46}, {100000, 100000}})
        EXPECT_THROW(game->BuildBoard(cols, rows), EError) << cols << " x " << rows;
    EXPECT_EQ(game->Cols(), 5);
    EXPECT_EQ(game->CardsBuilt(), 20);
    game->BuildBoard(0, 4);
    EXPECT_EQ(game->CardsBuilt(), 0);
}

TEST_F(GameTest, ANestedDealDuringTheDealPauseHasTheLastWord)
{
    Seeded.Seed(20);
    auto game = Make(Seeded, 3, 3, 10);
    View.OnPause = [&](int step) {
        if (step == 1)
            game->Deal(true);
    };
    game->Deal(true);
    EXPECT_TRUE(game->GameOn());
    int spare = 0;
    for (int n = 1; n <= 9; ++n)
        spare += game->Card(n).PicIndex == -1;
    EXPECT_EQ(spare, 1);
    EXPECT_EQ(Pairs(*game).size(), 4u);
}

TEST_F(GameTest, ANestedRebuildDuringTheDealPauseStopsTheDeal)
{
    Seeded.Seed(21);
    auto game = Make(Seeded, 5, 4, 10);
    View.OnPause = [&](int) { game->BuildBoard(3, 3); };
    game->Deal(true);
    EXPECT_FALSE(game->GameOn());
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(game->Card(n).PicIndex, -1);
}

TEST_F(GameTest, ANestedDealOrRebuildDuringJudgingAppliesNothing)
{
    // Cards 19 and 20 are judged, so a smaller rebuilt table lacks them.
    const struct {
        const char* Name;
        std::function<void(TGame&)> Nested;
        int CardsBuilt;
        bool CardsInPlay; // every card face down and in play (a fresh deal), else none in play
        int Pauses;       // in all: the first deal's, the judging's first step, a nested deal's
    } cases[] = {
        {"deal", [](TGame& game) { game.Deal(true); }, 20, true, 3},
        {"rebuild", [](TGame& game) { game.BuildBoard(3, 3); }, 9, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Seeded.Seed(22);
        View = TRecordingView();
        auto game = Make(Seeded, 5, 4, 10);
        game->Deal(true);
        game->CardClick(19);
        View.OnPause = [&](int) {
            View.OnPause = nullptr;
            c.Nested(*game);
        };
        game->CardClick(20);
        // The judging's pause ends with the command: nothing is left for it to judge.
        EXPECT_EQ(View.Pauses, c.Pauses);
        EXPECT_EQ(game->Turned(), 0);
        EXPECT_TRUE(game->GameOn());
        ASSERT_EQ(game->CardsBuilt(), c.CardsBuilt);
        for (int n = 1; n <= game->CardsBuilt(); ++n) {
            EXPECT_FALSE(game->Card(n).FaceUp) << n;
            EXPECT_EQ(game->Card(n).PicIndex != -1, c.CardsInPlay) << n;
        }
    }
}

TEST_F(GameTest, AJudgingWithFewerThanTwoFaceUpCardsActsOnNone)
{
    auto game = Dealt(23, 2, 2, 10);
    game->CardClick(1);
    // "Alle umdrehen" turns card 1 down, but its back fails: no card is face up any more.
    View.BackFails = true;
    EXPECT_THROW(game->TurnAll(), EError);
    View.BackFails = false;
    ASSERT_FALSE(game->Card(1).FaceUp);
    const auto pauses = View.Pauses;
    const auto logged = View.Log.size();
    game->CardClick(2); // the second card of the move: only it is face up
    EXPECT_EQ(game->Turned(), 0);
    EXPECT_EQ(View.Pauses, pauses);
    EXPECT_EQ(View.Log.size(), logged + 1); // its picture, nothing else
    EXPECT_TRUE(game->Card(2).FaceUp);
}

TEST_F(GameTest, StartInMidMoveBeginsAFreshGame)
{
    auto game = Dealt(24, 5, 4, 10);
    game->CardClick(3);
    game->Deal(true);
    EXPECT_EQ(game->Turned(), 0);
    EXPECT_TRUE(game->GameOn());
    for (int n = 1; n <= 20; ++n)
        EXPECT_FALSE(game->Card(n).FaceUp);
}
