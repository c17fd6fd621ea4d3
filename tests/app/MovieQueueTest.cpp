/*
 * Checks the movie queue's window title and current movie as the list is replaced, stepped through
 * and shortened, including removal before, after and at the movie on show.
 */
#include "app/MovieQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieQueue, TitleNamesTheMovieAndItsPlace)
{
    MovieQueue queue;
    EXPECT_EQ(queue.WindowTitle(), "Pivora");
    EXPECT_EQ(queue.Current(), "");
    queue.Replace({"/m/a.mp4"});
    // With one movie the title has no "(n of m)" part.
    EXPECT_EQ(queue.WindowTitle(), "a.mp4 — Pivora");
    std::vector<std::string> thirty;
    for (int i = 1; i <= 30; ++i) {
        thirty.push_back("/trip/clip " + std::to_string(i) + ".mov");
    }
    queue.Replace(thirty);
    EXPECT_EQ(queue.WindowTitle(), "clip 1.mov (1 of 30) — Pivora");
    // Zero-based: index 29 is the 30th movie.
    queue.MoveTo(29);
    EXPECT_EQ(queue.WindowTitle(), "clip 30.mov (30 of 30) — Pivora");
    EXPECT_FALSE(queue.HasNext());
    EXPECT_TRUE(queue.HasPrevious());
    // One movie left, so the count drops out of the title.
    queue.KeepOnlyCurrent();
    EXPECT_EQ(queue.WindowTitle(), "clip 30.mov — Pivora");
}

TEST(MovieQueue, RemovingAMovieKeepsTheOneOnShow)
{
    MovieQueue queue;
    queue.Replace({"a", "b", "c", "d"});
    // Index 2 is "c", so only "d" is waiting after it.
    queue.MoveTo(2);
    EXPECT_EQ(queue.Waiting(), (std::vector<std::string> {"d"}));
    queue.Remove(3); // after the current one
    EXPECT_EQ(queue.Current(), "c");
    EXPECT_FALSE(queue.HasNext());
    // Removing one before the current movie shifts its index down from 2 to 1.
    queue.Remove(0); // before it
    EXPECT_EQ(queue.Current(), "c");
    EXPECT_EQ(queue.CurrentIndex(), 1u);
    EXPECT_EQ(queue.WindowTitle(), "c (2 of 2) — Pivora");
    queue.Remove(1); // the last, on show: the one before takes its place
    EXPECT_EQ(queue.Current(), "b");
    queue.Remove(0);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.HasPrevious());
    EXPECT_EQ(queue.WindowTitle(), "Pivora");
}

} // namespace
