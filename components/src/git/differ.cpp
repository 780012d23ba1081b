/*
 * Finds what changed between two texts: by lines, by characters inside replaced lines, or by words
 * inside a pair of lines. Each level turns its pieces into numbers, equal pieces getting equal
 * numbers, and hands them to one matcher that returns the runs both sides share; what lies between
 * the runs is the change. For a line diff, diff_lines comes first, group_ops cuts its operations
 * into hunks, and group_header and inline_changes work on those. Lines, segments and words are
 * views into the caller's texts, so the texts must outlive the results.
 */
#include "components/src/git/differ.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_map>

#include "components/src/git/words.h"
#include "libs/ulvo-base/panic.h"

namespace ulvo_components::git::differ {
namespace {

// Divide and conquer over the middle snake (Myers 1986, linear space). The two frontier
// arrays are allocated once for the whole run and reused by every sub-problem.
class Matcher {
 public:
  // The spans are kept, not copied, so the tokens must stay alive until run returns.
  Matcher(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, Clock::time_point deadline)
      : a_(a), b_(b), deadline_(deadline) {
    // Indexes run from offset - limit to offset + limit in middle_snake. For n = 3 and m = 2,
    // limit is 3 and offset 4, so slots 1 to 7 are used out of 14. A sub-problem is no longer than
    // the whole input, so this size serves the entire recursion.
    std::size_t size = 2 * (a.size() + b.size()) + 4;
    forward_.resize(size);
    backward_.resize(size);
  }

  // Moves the matches out, so a Matcher serves one run.
  std::vector<Match> run() {
    compare(0, a_.size(), 0, b_.size());
    return std::move(matches_);
  }

 private:
  // A run of equal elements, a[x0, x1) against b[y0, y1), both of the same length. It may be
  // empty, when the two halves of the path meet at a point with no equal element there.
  struct Snake {
    std::size_t x0, y0, x1, y1;
  };

  // Matches must arrive in ascending order, since a new one is compared with the last only. A run
  // that continues it on both sides is joined to it: {2, 5, 3} followed by (5, 8, 2) becomes {2,
  // 5, 5}.
  void add_match(std::size_t x, std::size_t y, std::size_t len) {
    if (len == 0) return;
    if (!matches_.empty()) {
      Match& last = matches_.back();
      if (last.old_start + last.len == x && last.new_start + last.len == y) {
        last.len += len;
        return;
      }
    }
    matches_.push_back({x, y, len});
  }

  // Strips the common prefix and suffix, then splits what is left at its middle snake and recurses
  // on both sides. Matches are added strictly left to right (prefix, left half, snake, right half,
  // suffix), the order add_match relies on.
  void compare(std::size_t a_lo, std::size_t a_hi, std::size_t b_lo, std::size_t b_hi) {
    std::size_t prefix = 0;
    while (a_lo + prefix < a_hi && b_lo + prefix < b_hi && a_[a_lo + prefix] == b_[b_lo + prefix]) ++prefix;
    add_match(a_lo, b_lo, prefix);
    a_lo += prefix;
    b_lo += prefix;
    std::size_t suffix = 0;
    while (a_hi - suffix > a_lo && b_hi - suffix > b_lo && a_[a_hi - suffix - 1] == b_[b_hi - suffix - 1]) ++suffix;
    a_hi -= suffix;
    b_hi -= suffix;
    // With one side empty, the rest is a pure insertion or deletion and holds no match. With both
    // non-empty, the trimming has made the first and last elements differ, as middle_snake
    // requires.
    if (a_lo < a_hi && b_lo < b_hi) {
      std::optional<Snake> snake = middle_snake(a_lo, a_hi, b_lo, b_hi);
      // Past the deadline the whole sub-problem stays one change: coarser, never wrong.
      if (snake) {
        compare(a_lo, snake->x0, b_lo, snake->y0);
        add_match(snake->x0, snake->y0, snake->x1 - snake->x0);
        compare(snake->x1, a_hi, snake->y1, b_hi);
      }
    }
    // The suffix is added even when the search above gave up, so only the part between prefix and
    // suffix turns coarse. Here a_hi and b_hi already point at the suffix's start.
    add_match(a_hi, b_hi, suffix);
  }

  // The snake in the middle of a shortest edit path between a[a_lo, a_hi) and b[b_lo, b_hi),
  // both non-empty, their first and last elements different. Coordinates come back absolute.
  std::optional<Snake> middle_snake(std::size_t a_lo, std::size_t a_hi, std::size_t b_lo, std::size_t b_hi) {
    const long n = static_cast<long>(a_hi - a_lo);
    const long m = static_cast<long>(b_hi - b_lo);
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    // A path has at most n + m edits and the two searches share them, so each needs no more than
    // half, rounded up.
    const long limit = (n + m + 1) / 2;
    const long offset = limit + 1;
    const std::uint32_t* a = a_.data() + a_lo;
    const std::uint32_t* b = b_.data() + b_lo;
    long* fwd = forward_.data();
    long* bwd = backward_.data();
    // Seeds step 0, whose only diagonal reads its neighbour at offset + 1 and so starts at x = 0.
    // Nothing else needs clearing after an earlier sub-problem: step d reads only neighbours that
    // step d - 1 wrote.
    fwd[offset + 1] = 0;
    bwd[offset + 1] = 0;
    for (long d = 0; d <= limit; ++d) {
      // The clock is read on every 16th step, first at d = 15, so a sub-problem solved in fewer
      // steps is finished even after the deadline. A deadline of time_point::max() skips the clock
      // altogether.
      if ((d & 15) == 15 && deadline_ != Clock::time_point::max() && Clock::now() >= deadline_) {
        return std::nullopt;
      }
      // Forward frontier: the furthest x reached on each diagonal k = x - y.
      for (long k = -d; k <= d; k += 2) {
        // Reaches diagonal k with one edit: from k + 1 by taking an element of b, which leaves x
        // as it was, or from k - 1 by taking one of a, which adds 1 to x. On a tie the step along
        // a gets further: with both neighbours at 4, x becomes 5. The edge diagonals -d and d have
        // only one neighbour to come from.
        long x = (k == -d || (k != d && fwd[offset + k - 1] < fwd[offset + k + 1])) ? fwd[offset + k + 1]
                                                                                   : fwd[offset + k - 1] + 1;
        long y = x - k;
        const long x0 = x, y0 = y;
        while (x < n && y < m && a[x] == b[y]) ++x, ++y;
        fwd[offset + k] = x;
        // The backward frontier after d - 1 steps on the same diagonal, in reversed terms.
        const long c = delta - k;
        // The paths meet once the backward one covers all that the forward one has left: with n =
        // 7, x = 5 needs a backward reach of at least 2. An odd delta means an odd number of
        // edits, d forward and d - 1 backward, so it is tested here. The bounds on c keep out
        // diagonals the backward search has not written in this sub-problem.
        if (odd && c >= -(d - 1) && c <= d - 1 && bwd[offset + c] >= n - x) {
          return Snake{a_lo + x0, b_lo + y0, a_lo + x, b_lo + y};
        }
      }
      // Backward frontier, on the reversed sequences: u = n - x, v = m - y, c = u - v.
      for (long c = -d; c <= d; c += 2) {
        long u = (c == -d || (c != d && bwd[offset + c - 1] < bwd[offset + c + 1])) ? bwd[offset + c + 1]
                                                                                   : bwd[offset + c - 1] + 1;
        long v = u - c;
        const long u0 = u, v0 = v;
        while (u < n && v < m && a[n - u - 1] == b[m - v - 1]) ++u, ++v;
        bwd[offset + c] = u;
        const long k = delta - c;
        // An even delta means an even number of edits, d on each side, so the meeting is tested
        // after the backward step, against the forward frontier of the same d.
        if (!odd && k >= -d && k <= d && fwd[offset + k] >= n - u) {
          // In reversed terms the run went from u0 to u, so in normal order it begins at n - u and
          // ends at n - u0.
          return Snake{a_lo + (n - u), b_lo + (m - v), a_lo + (n - u0), b_lo + (m - v0)};
        }
      }
    }
    // Within limit steps the two frontiers must have met, so arriving here means a broken
    // invariant rather than an unusual input.
    ulvo_base::fatal("the middle snake search ran past its bound");
  }

  std::span<const std::uint32_t> a_;
  std::span<const std::uint32_t> b_;
  Clock::time_point deadline_;
  std::vector<long> forward_;
  std::vector<long> backward_;
  std::vector<Match> matches_;
};

// Operations from the equal runs of a script over sequences of the given lengths.
std::vector<DiffOp> ops_from_matches(const std::vector<Match>& matches, std::size_t old_size, std::size_t new_size) {
  // The operations cover both sequences from start to end without gaps, changes filling the space
  // between matches. This needs the matches in ascending order.
  std::vector<DiffOp> ops;
  std::size_t o = 0, n = 0;
  auto change_up_to = [&](std::size_t old_to, std::size_t new_to) {
    if (o < old_to || n < new_to) {
      // A side that has not moved decides the tag: no old elements is an insertion, no new ones a
      // deletion, and some of each a replacement. A first match at old 2, new 3 gives Replace of
      // old [0, 2) by new [0, 3).
      OpTag tag = o == old_to ? OpTag::Insert : n == new_to ? OpTag::Delete : OpTag::Replace;
      ops.push_back({tag, o, old_to, n, new_to});
    }
  };
  for (const Match& match : matches) {
    change_up_to(match.old_start, match.new_start);
    ops.push_back({OpTag::Equal, match.old_start, match.old_start + match.len, match.new_start,
                   match.new_start + match.len});
    o = match.old_start + match.len;
    n = match.new_start + match.len;
  }
  change_up_to(old_size, new_size);
  return ops;
}

// Code points of a text with their byte offsets; a byte that starts no valid UTF-8 sequence is a
// character of its own, kept apart from every real code point.
struct Decoded {
  std::vector<std::uint32_t> chars;
  std::vector<std::size_t> offsets;  // one more than chars: the end
};

// Each character is paired with the offset of its first byte, so match positions can be turned
// back into bytes. The bytes C3 A9 give one character, (0x03 << 6) | 0x29 = 0xE9, while C3 at the
// end of the text gives 0x1100C3.
Decoded decode(std::string_view text) {
  Decoded out;
  out.chars.reserve(text.size());
  out.offsets.reserve(text.size() + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell the length; 0 marks a byte that cannot begin a sequence, such
    // as a stray continuation byte.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    std::uint32_t cp = 0;
    bool valid = len > 0 && i + len <= text.size();
    if (valid) {
      cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
      for (std::size_t j = 1; j < len; ++j) {
        const auto next = static_cast<unsigned char>(text[i + j]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        cp = (cp << 6) | (next & 0x3F);
      }
    }
    if (!valid) {
      // Unicode ends at 0x10FFFF, so adding 0x110000 puts a bad byte above it. Only that byte is
      // consumed, and decoding resumes at the next one.
      cp = 0x110000u + lead;
      len = 1;
    }
    out.chars.push_back(cp);
    out.offsets.push_back(i);
    i += len;
  }
  out.offsets.push_back(text.size());
  return out;
}

// A contiguous run of lines as one view; the lines are consecutive views into one text.
std::string_view joined_lines(const std::vector<std::string_view>& lines, std::size_t start, std::size_t end) {
  // Must come first: for an empty range at 0, end - 1 would wrap around.
  if (start == end) return {};
  const char* first = lines[start].data();
  const char* last = lines[end - 1].data() + lines[end - 1].size();
  return {first, static_cast<std::size_t>(last - first)};
}

// The lines of one side of a replacement, each cut into segments where the changed flag of its
// characters flips.
void side_changes(const std::vector<std::string_view>& lines, std::size_t start, std::size_t end,
                  const Decoded& decoded, const std::vector<bool>& changed, ChangeTag tag,
                  std::vector<InlineChange>& out) {
  std::string_view all = joined_lines(lines, start, end);
  // Carried from line to line, since the characters of all the lines are numbered in one sequence.
  // A line feed is always a character of its own, so no character straddles two lines.
  std::size_t ch = 0;
  for (std::size_t line = start; line < end; ++line) {
    InlineChange change;
    change.tag = tag;
    if (tag == ChangeTag::Delete) change.old_index = line; else change.new_index = line;
    const std::size_t line_begin = static_cast<std::size_t>(lines[line].data() - all.data());
    const std::size_t line_end = line_begin + lines[line].size();
    std::size_t piece_begin = line_begin;
    while (ch < decoded.chars.size() && decoded.offsets[ch] < line_end) {
      const bool flag = changed[ch];
      std::size_t run_end = ch;
      while (run_end < decoded.chars.size() && decoded.offsets[run_end] < line_end && changed[run_end] == flag) ++run_end;
      // run_end may be one past the last character; the extra entry in offsets makes that lookup
      // valid.
      const std::size_t piece_end = decoded.offsets[run_end] < line_end ? decoded.offsets[run_end] : line_end;
      change.segments.push_back({flag, all.substr(piece_begin, piece_end - piece_begin)});
      piece_begin = piece_end;
      ch = run_end;
    }
    out.push_back(std::move(change));
  }
}

// Emits whole lines without emphasis: an unchanged line once with both indexes, otherwise all the
// old lines before all the new ones. For a pure insertion or deletion one of the two ranges is
// empty.
void plain_changes(const LineDiff& diff, const DiffOp& op, std::vector<InlineChange>& out) {
  for (std::size_t i = op.old_start; i < op.old_end; ++i) {
    if (op.tag == OpTag::Equal) {
      out.push_back({ChangeTag::Equal, i, op.new_start + (i - op.old_start), {{false, diff.old_lines[i]}}});
    } else {
      out.push_back({ChangeTag::Delete, i, std::nullopt, {{false, diff.old_lines[i]}}});
    }
  }
  if (op.tag == OpTag::Equal) return;
  for (std::size_t i = op.new_start; i < op.new_end; ++i) {
    out.push_back({ChangeTag::Insert, std::nullopt, i, {{false, diff.new_lines[i]}}});
  }
}

// Numbers the words of two lines so that equal words get equal numbers, which is all the matcher
// compares. An open-addressed table of the words, sized once for both lines, costs one allocation
// where a node-based map took one per distinct word.
class WordNumbers {
 public:
  // `words`: how many words will be numbered at most; the table stays at most half full.
  explicit WordNumbers(std::size_t words) : slots_(std::bit_ceil(2 * words + 2)) {}

  // Gives a new word the next number, from 0 up, and probes the following slots when the hash slot
  // holds another word. The mask works because the table size is a power of two (5 words give 12,
  // rounded up to 16), and the loop ends because a free slot always remains. Slots hold views, so
  // the lines must outlive the table.
  std::uint32_t number(std::string_view word) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = std::hash<std::string_view>{}(word) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.number == kEmpty) {
        slot = {word, next_++};
        return slot.number;
      }
      if (slot.word == word) return slot.number;
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::string_view word;
    std::uint32_t number = kEmpty;
  };
  std::vector<Slot> slots_;
  std::uint32_t next_ = 0;
};

}  // namespace

std::vector<Match> match_sequences(std::span<const std::uint32_t> old_tokens, std::span<const std::uint32_t> new_tokens,
                                   Clock::time_point deadline) {
  return Matcher(old_tokens, new_tokens, deadline).run();
}

// Each line keeps its line feed, and a final one opens no further line: "a\nb" gives "a\n" and
// "b", "a\n" gives one line, and empty text gives none. Together the views cover the text without
// gaps, which joined_lines depends on.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

LineDiff diff_lines(std::string_view old_text, std::string_view new_text) {
  LineDiff diff;
  diff.old_lines = split_lines(old_text);
  diff.new_lines = split_lines(new_text);
  // Lines become numbers: equal lines (endings included) share one.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  ids.reserve(diff.old_lines.size() + diff.new_lines.size());
  std::vector<std::uint32_t> old_ids, new_ids;
  old_ids.reserve(diff.old_lines.size());
  new_ids.reserve(diff.new_lines.size());
  std::vector<std::uint32_t> old_count, new_count;
  auto intern = [&](std::string_view line) {
    // ids.size() is read before the insertion, so numbers follow first appearance and also index
    // the two count vectors, which grow with them.
    auto [it, fresh] = ids.try_emplace(line, static_cast<std::uint32_t>(ids.size()));
    if (fresh) {
      old_count.push_back(0);
      new_count.push_back(0);
    }
    return it->second;
  };
  for (std::string_view line : diff.old_lines) {
    old_ids.push_back(intern(line));
    ++old_count[old_ids.back()];
  }
  for (std::string_view line : diff.new_lines) {
    new_ids.push_back(intern(line));
    ++new_count[new_ids.back()];
  }
  // A line found nowhere on the other side is in no common subsequence; leaving such lines out
  // keeps the script minimal and makes scattered edits of unique lines nearly free.
  std::vector<std::uint32_t> old_kept, new_kept;
  // Line numbers of the kept lines, to map matches on the shortened sequences back to the full
  // texts.
  std::vector<std::size_t> old_at, new_at;
  for (std::size_t i = 0; i < old_ids.size(); ++i) {
    if (new_count[old_ids[i]] > 0) old_kept.push_back(old_ids[i]), old_at.push_back(i);
  }
  for (std::size_t i = 0; i < new_ids.size(); ++i) {
    if (old_count[new_ids[i]] > 0) new_kept.push_back(new_ids[i]), new_at.push_back(i);
  }
  std::vector<Match> reduced = match_sequences(old_kept, new_kept);
  std::vector<Match> matches;
  for (const Match& run : reduced) {
    for (std::size_t j = 0; j < run.len; ++j) {
      const std::size_t o = old_at[run.old_start + j];
      const std::size_t n = new_at[run.new_start + j];
      // A run over kept lines can be broken by a dropped line. With old lines A X B and new lines
      // A B, the single reduced run of 2 becomes {0, 0, 1} and {2, 1, 1}, leaving X between them
      // as a deletion.
      if (!matches.empty() && matches.back().old_start + matches.back().len == o &&
          matches.back().new_start + matches.back().len == n) {
        ++matches.back().len;
      } else {
        matches.push_back({o, n, 1});
      }
    }
  }
  diff.ops = ops_from_matches(matches, diff.old_lines.size(), diff.new_lines.size());
  return diff;
}

// Cuts the operations into hunks, each with up to `context` unchanged lines around its changes.
// Texts without a difference give no groups.
std::vector<std::vector<DiffOp>> group_ops(const std::vector<DiffOp>& ops, std::size_t context) {
  std::vector<std::vector<DiffOp>> groups;
  std::vector<DiffOp> group;
  auto push = [&](const DiffOp& op) {
    if (op.old_start < op.old_end || op.new_start < op.new_end) group.push_back(op);
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const DiffOp& op = ops[i];
    if (op.tag != OpTag::Equal) {
      push(op);
      continue;
    }
    const std::size_t len = op.old_end - op.old_start;
    const bool first = i == 0;
    const bool last = i + 1 == ops.size();
    // The head of an unchanged run closes the group before it, its tail opens the next one.
    const std::size_t head = first ? 0 : std::min(len, context);
    const std::size_t tail = last ? 0 : std::min(len, context);
    // A short run between two changes stays whole, since its head and tail would touch or overlap.
    // With a context of 3, a run of 6 keeps both changes in one group, while a run of 7 splits
    // them and leaves out one line.
    if (!first && !last && len <= 2 * context) {
      push(op);
      continue;
    }
    push({OpTag::Equal, op.old_start, op.old_start + head, op.new_start, op.new_start + head});
    if (!group.empty()) groups.push_back(std::move(group));
    // A moved-from vector has unspecified contents, so it is emptied before the tail opens the
    // next group.
    group.clear();
    push({OpTag::Equal, op.old_end - tail, op.old_end, op.new_end - tail, op.new_end});
  }
  // A change as the last operation leaves its group open until here. A last unchanged run has
  // already closed it, and the empty group left over must not be added.
  const bool has_change = std::any_of(group.begin(), group.end(), [](const DiffOp& op) { return op.tag != OpTag::Equal; });
  if (has_change) groups.push_back(std::move(group));
  return groups;
}

namespace {

// Turns a 0-based half-open range into unified diff form: [4, 7) is "5,3" and [4, 5) is "5", the
// count of 1 being implied. An empty range names the line before it, so [4, 4) is "4,0".
std::string unified_range(std::size_t start, std::size_t end) {
  const std::size_t len = end - start;
  if (len == 1) return std::to_string(start + 1);
  if (len == 0) return std::to_string(start) + ",0";
  return std::to_string(start + 1) + "," + std::to_string(len);
}

}  // namespace

// Operations in a group follow on from each other, so the first start and the last end span it:
// old [4, 11) and new [4, 12) give "@@ -5,7 +5,8 @@".
std::string group_header(const std::vector<DiffOp>& group) {
  if (group.empty()) ulvo_base::fatal("a group holds ops");
  return "@@ -" + unified_range(group.front().old_start, group.back().old_end) + " +" +
         unified_range(group.front().new_start, group.back().new_end) + " @@";
}

// The shared part of both sides, from 0 to 1: 3 matched out of 4 and 5 gives 6 / 9, about 0.67.
// Two empty sides count as equal, which also avoids dividing by zero.
double similarity(std::size_t matched, std::size_t old_size, std::size_t new_size) {
  if (old_size + new_size == 0) return 1.0;
  return 2.0 * static_cast<double>(matched) / static_cast<double>(old_size + new_size);
}

std::vector<InlineChange> inline_changes(const LineDiff& diff, const DiffOp& op, Clock::time_point deadline) {
  std::vector<InlineChange> out;
  if (op.tag != OpTag::Replace) {
    plain_changes(diff, op, out);
    return out;
  }
  const std::size_t old_count = op.old_end - op.old_start;
  const std::size_t new_count = op.new_end - op.new_start;
  // One line against twenty is a rewrite, whatever characters they share.
  const double line_ratio = 2.0 * static_cast<double>(std::min(old_count, new_count)) /
                            static_cast<double>(old_count + new_count);
  // Tested before decoding, so a lopsided replacement costs no character matching. One line
  // against twenty scores 2 / 21, about 0.1.
  if (line_ratio < kMinSimilarity) {
    plain_changes(diff, op, out);
    return out;
  }
  const Decoded old_chars = decode(joined_lines(diff.old_lines, op.old_start, op.old_end));
  const Decoded new_chars = decode(joined_lines(diff.new_lines, op.new_start, op.new_end));
  // Each side is matched as one joined text, so characters that moved across a line break can
  // still match.
  const std::vector<Match> matches = match_sequences(old_chars.chars, new_chars.chars, deadline);
  std::size_t matched = 0;
  for (const Match& match : matches) matched += match.len;
  // A match cut short by the deadline finds fewer shared characters, so it too can end here with
  // plain lines.
  if (similarity(matched, old_chars.chars.size(), new_chars.chars.size()) < kMinSimilarity) {
    plain_changes(diff, op, out);
    return out;
  }
  // Everything starts as changed, and the matches then clear the characters both sides share.
  std::vector<bool> old_changed(old_chars.chars.size(), true), new_changed(new_chars.chars.size(), true);
  for (const Match& match : matches) {
    std::fill_n(old_changed.begin() + static_cast<long>(match.old_start), match.len, false);
    std::fill_n(new_changed.begin() + static_cast<long>(match.new_start), match.len, false);
  }
  side_changes(diff.old_lines, op.old_start, op.old_end, old_chars, old_changed, ChangeTag::Delete, out);
  side_changes(diff.new_lines, op.new_start, op.new_end, new_chars, new_changed, ChangeTag::Insert, out);
  return out;
}

// Lists the pieces in line order, a deletion before the insertion at the same place. Equal and
// Delete pieces follow the old line, Equal and Insert pieces the new one; emphasize_paired_lines
// adds up their sizes to find byte positions, so none may be dropped or reordered.
std::vector<WordChange> diff_words(std::string_view old_line, std::string_view new_line, Clock::time_point deadline) {
  const std::vector<std::size_t> old_cuts = words::word_boundaries(old_line);
  const std::vector<std::size_t> new_cuts = words::word_boundaries(new_line);
  // One table for both lines: with one each, the same word could get different numbers and never
  // match.
  WordNumbers numbers(old_cuts.size() + new_cuts.size());
  auto tokens = [&](std::string_view line, const std::vector<std::size_t>& cuts) {
    std::vector<std::uint32_t> out;
    out.reserve(cuts.size());
    // Token i lies between cuts i and i + 1, so there is one token fewer than cuts. Writing the
    // test as i + 1 < size also holds for an empty list, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) out.push_back(numbers.number(line.substr(cuts[i], cuts[i + 1] - cuts[i])));
    return out;
  };
  const std::vector<std::uint32_t> old_tokens = tokens(old_line, old_cuts);
  const std::vector<std::uint32_t> new_tokens = tokens(new_line, new_cuts);
  const std::vector<Match> matches = match_sequences(old_tokens, new_tokens, deadline);
  std::vector<WordChange> changes;
  std::size_t o = 0, n = 0;  // token positions
  auto bytes = [](std::string_view line, const std::vector<std::size_t>& cuts, std::size_t from, std::size_t to) {
    // Turns a token range into bytes: with cuts 0, 3, 4, 7, tokens [1, 3) are bytes [3, 7).
    return line.substr(cuts[from], cuts[to] - cuts[from]);
  };
  auto changed_up_to = [&](std::size_t old_to, std::size_t new_to) {
    if (o < old_to) changes.push_back({ChangeTag::Delete, bytes(old_line, old_cuts, o, old_to)});
    if (n < new_to) changes.push_back({ChangeTag::Insert, bytes(new_line, new_cuts, n, new_to)});
  };
  for (const Match& match : matches) {
    changed_up_to(match.old_start, match.new_start);
    changes.push_back({ChangeTag::Equal, bytes(old_line, old_cuts, match.old_start, match.old_start + match.len)});
    o = match.old_start + match.len;
    n = match.new_start + match.len;
  }
  changed_up_to(old_tokens.size(), new_tokens.size());
  return changes;
}

}  // namespace ulvo_components::git::differ
