// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pellarino;

namespace {

std::shared_ptr<const std::string> Value(const std::string& text)
{
    return std::make_shared<const std::string>(text);
}

// The keys the store still finds, in the order asked; finding refreshes, so only the end state
// of a case is looked at.
std::vector<std::string> Kept(TPictureStore& store, const std::vector<std::string>& keys)
{
    std::vector<std::string> kept;
    for (const std::string& key : keys)
        if (store.Find<std::string>(key))
            kept.push_back(key);
    return kept;
}

} // namespace

TEST(PictureStore, KeepsWithinItsBudgetAndDropsTheLeastRecentlyUsedFirst)
{
    // Each step: keep (a key at a cost) or find (a key); then the keys still kept.
    struct TStep {
        char Op;
        const char* Key;
        std::size_t Cost;
    };
    // Expected follows the order a to d in which Kept asks, and Cost is the total left in a store
    // with a budget of 100. In "as many go as needed", a, b and c hold 90, so d at 90 fits only
    // once all three are gone. In "too large again drops the old", the refused 200 still takes the
    // earlier 60 with it, which leaves 0.
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
        std::vector<std::string> Expected;
        std::size_t Cost;
    } cases[] = {
        {"all fit", {{'k', "a", 30}, {'k', "b", 30}, {'k', "c", 40}}, {"a", "b", "c"}, 100},
        {"the oldest goes", {{'k', "a", 40}, {'k', "b", 40}, {'k', "c", 40}}, {"b", "c"}, 80},
        {"a find makes it recent", {{'k', "a", 40}, {'k', "b", 40}, {'f', "a", 0}, {'k', "c", 40}}, {"a", "c"}, 80},
        {"as many go as needed", {{'k', "a", 30}, {'k', "b", 30}, {'k', "c", 30}, {'k', "d", 90}}, {"d"}, 90},
        {"too large for the whole budget", {{'k', "a", 30}, {'k', "b", 101}}, {"a"}, 30},
        {"kept again replaces its cost", {{'k', "a", 60}, {'k', "a", 20}, {'k', "b", 80}}, {"a", "b"}, 100},
        {"too large again drops the old", {{'k', "a", 60}, {'k', "a", 200}}, {}, 0},
    };
    for (const auto& c : cases) {
        // A store of its own for each case, so neither entries nor their order of use carry over.
        TPictureStore store(100);
        for (const TStep& step : c.Steps) {
            if (step.Op == 'k')
                store.Keep(step.Key, Value(step.Key), step.Cost);
            else
                store.Find<std::string>(step.Key);
        }
        EXPECT_EQ(Kept(store, {"a", "b", "c", "d"}), c.Expected) << c.Name;
        EXPECT_EQ(store.Cost(), c.Cost) << c.Name;
    }
}

TEST(PictureStore, AnEntryIsFoundOnlyAsTheTypeItWasKeptAs)
{
    TPictureStore store(100);
    store.Keep("a", Value("text"), 10);
    // The wrong type gives null rather than a cast pointer, and the entry must survive being asked
    // for that way, as the next two checks show.
    EXPECT_EQ(store.Find<int>("a"), nullptr);
    ASSERT_NE(store.Find<std::string>("a"), nullptr);
    EXPECT_EQ(*store.Find<std::string>("a"), "text");
}

TEST(PictureStore, WhatACallerHoldsOutlivesItsEntry)
{
    TPictureStore store(10);
    store.Keep("a", Value("shown"), 10);
    const auto held = store.Find<std::string>("a");
    // At cost 10 this fills the whole budget, so "a" has to leave the store; held is then what
    // keeps its text alive.
    store.Keep("b", Value("next"), 10);
    EXPECT_EQ(store.Find<std::string>("a"), nullptr);
    EXPECT_EQ(*held, "shown");
}
