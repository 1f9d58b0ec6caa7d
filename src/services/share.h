#pragma once
// Sending the player to Twitter and Facebook: each operation builds a web
// intent or sharer address and opens it in a new browser window. Nothing
// comes back to the game, so none of them returns anything.

#include <string>

namespace runtime {
class World;
}

namespace gyrelle {

// Percent-encodes the characters of the share table (ASCII punctuation and a
// few Latin-1 signs) as "%XX" of their Latin-1 code. Matching is by code
// point: U+00BD becomes "%BD", not its two UTF-8 bytes. Everything else,
// including letters, spaces, "♥" and bytes that are not valid UTF-8, is kept.
[[nodiscard]] std::string encode_share_text(const std::string& utf8);

// The texts of the two score posts, so every button says the same thing.
[[nodiscard]] std::string score_tweet_text(double jumps);
[[nodiscard]] std::string score_facebook_text(double jumps);

// Twitter intent to tweet `text`; the link is added as key url unless empty.
void share_tweet(runtime::World& world, const std::string& text, const std::string& link);
// Twitter page of `account`, to follow it.
void share_follow(runtime::World& world, const std::string& account);
void share_favorite(runtime::World& world, double tweet_id);
void share_retweet(runtime::World& world, double tweet_id);
// Facebook sharer for `link`; see share.cpp for what becomes of `text`.
void share_facebook_post(runtime::World& world, const std::string& text, const std::string& link);

}  // namespace gyrelle
