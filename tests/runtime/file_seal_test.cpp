/*
 * Checks that sealed text gives back its contents when unsealed, both for JSON objects and for
 * INI-style or plain text, and that a damaged file does not pass with altered values. The tests
 * work on strings in memory and touch no disk. Text with no checksum unseals without a problem, so
 * the bit-flipping test also asks Storage whether JSON contents hold together before it counts a
 * flip as accepted.
 */
#include "runtime/file_seal.h"

#include <gtest/gtest.h>

#include "runtime/storage.h"

namespace runtime {
namespace {

TEST(FileSeal, TheChecksumIsTheCommonCrc32) {
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the check value every CRC-32 gives
}

// JSON comes back in a normal form, sorted and indented by two spaces with a final newline, so
// expected differs from content there. Other text must return byte for byte, even without a last
// newline.
TEST(FileSeal, WhatIsSealedUnsealsToTheSameContents) {
    struct Case {
        const char* label;
        std::string content, expected;
    } cases[] = {
        {"a map, pretty and sorted", "{\"coins\": 45, \"highscore_bird\": 3}",
         "{\n  \"coins\": 45,\n  \"highscore_bird\": 3\n}\n"},
        {"nested", "{\"a\": {\"b\": [1, 2.5, \"x\"]}}",
         "{\n  \"a\": {\n    \"b\": [\n      1,\n      2.5,\n      \"x\"\n    ]\n  }\n}\n"},
        {"an empty object", "{}", "{}\n"},
        {"settings", "[settings]\naudio=1\n", "[settings]\naudio=1\n"},
        {"a last line not ended", "one\ntwo", "one\ntwo"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        const std::string sealed = seal(c.content);
        const Unsealed u = unseal(sealed);
        EXPECT_TRUE(u.sealed) << c.label;
        EXPECT_EQ(u.problem, "") << c.label;
        EXPECT_EQ(u.content, c.expected) << c.label;
        EXPECT_EQ(seal(u.content), sealed) << c.label << ": sealing again changes nothing";
        EXPECT_TRUE(same_contents(sealed, c.content)) << c.label;
    }
}

TEST(FileSeal, ResealingReplacesTheOldChecksumAndOldFilesHaveNone) {
    const std::string map = seal("{\"coins\": 1}");
    EXPECT_EQ(seal(map), map);
    // The old checksum line is dropped before a new one is made; were it kept as contents, the
    // unsealed text would still end in "; checksum=12".
    EXPECT_EQ(unseal(seal("[daily]\nlast_date=46000\n; checksum=12\n")).content, "[daily]\nlast_date=46000\n");
    for (const std::string old : {"{\"coins\": 45}", "[settings]\naudio=0\n", "not json {"}) {
        const Unsealed u = unseal(old);
        // No checksum means an older file, not a damaged one: sealed is false, problem stays empty
        // and even broken JSON passes through untouched.
        EXPECT_FALSE(u.sealed) << old;
        EXPECT_EQ(u.problem, "") << old;
        EXPECT_EQ(u.content, old);
    }
    EXPECT_TRUE(same_contents("{\"coins\": 45}", seal("{\n  \"coins\": 45\n}\n")));
    EXPECT_FALSE(same_contents("{\"coins\": 45}", seal("{\"coins\": 46}")));
}

// Every file the game keeps, with each of its bits flipped in turn: either
// the damage is seen, or what the file says is what it said before. None
// loads with a value changed (before checksums, a third of them did).
TEST(FileSeal, NoSingleFlippedBitLoadsAsChangedContents) {
    const std::string files[] = {
        seal("{\"coins\": 45, \"games_played_plane\": 12, \"highscore_plane\": 31, \"mode_locked_bird\": 0}"),
        seal("[settings]\naudio=1\nmusic=0\n"),
        seal("[daily]\nlast_date=46378.524\n"),
        seal("{\"achievements\": {\"ACH_GAMES_A\": {\"percent\": 40, \"steps_done\": 4}}, \"signed_in\": true}"),
    };
    for (const std::string& good : files) {
        const std::string expected = unseal(good).content;
        int seen = 0, harmless = 0;
        for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
            std::string bad = good;
            // Bit 13, for example, is bit 5 of byte 1, so that byte is XORed with 32.
            bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
            const Unsealed u = unseal(bad);
            const bool json = expected.front() == '{';
            const bool refused = !u.problem.empty() || (json && !Storage::map_fault(u.content).empty());
            if (refused) {
                ++seen;
                continue;
            }
            ++harmless;
            if (json) {
                // A flip in the word "checksum" leaves no checksum but the same values under their names.
                nlohmann::json was = Storage::parse_map_text(expected), now = Storage::parse_map_text(u.content);
                for (auto it = now.begin(); it != now.end();)
                    it = was.contains(it.key()) ? std::next(it) : now.erase(it);
                EXPECT_EQ(now, was) << "bit " << bit << " of\n" << good;
            } else {
                // The misspelt checksum line may remain at the end as ordinary text, so only the
                // beginning is compared.
                EXPECT_EQ(u.content.substr(0, expected.size()), expected) << "bit " << bit << " of\n" << good;
            }
        }
        EXPECT_LE(harmless, 9 * 8) << "only the bits of the word \"checksum=\" may change nothing\n" << good;
        EXPECT_GT(seen, 0);
    }
}

}  // namespace
}  // namespace runtime
