/*
 * Builds the second lines of error messages. nearest_names scores every known name by a
 * case-insensitive edit distance that also counts a swap of neighbouring letters as one edit,
 * keeps close names and names that begin with what was typed, and returns at most three, nearest
 * first. hint_names turns these, or else the whole list, into one sentence. The file hints tell a
 * user who passed a file name to use pipes through standard input and output.
 */
#include "core/hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "core/log.h"

namespace {

// Letters equal but for their case.
bool same_letter(char a, char b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// Edits (insertions, deletions, changes, swaps of neighbours) from a to b.
std::size_t distance(std::string_view a, std::string_view b)
{
    // A dynamic-programming table where d[i][j] holds the edits between the first i letters of a
    // and the first j of b; row and column zero count pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = same_letter(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // A swap of neighbours costs one edit, so "fitler" is one edit from "filter" where
            // plain changes would need two.
            if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) && same_letter(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

int printable_length(std::string_view text)
{
    // The %.*s precision takes an int, so the length is capped at 1000 before the cast.
    return static_cast<int>(std::min<std::size_t>(text.size(), 1000));
}

}  // namespace

std::vector<std::string_view> nearest_names(std::string_view typed, const std::vector<std::string_view>& names)
{
    // A slip is about one edit in three letters (a name of one or two
    // letters is a slip away from any other); a name typed in part (three
    // letters or more) counts as near too.
    const std::size_t allowed = typed.size() < 3 ? 0 : std::max<std::size_t>(1, typed.size() / 3);
    std::vector<std::pair<std::size_t, std::string_view>> near;
    for (const std::string_view name : names) {
        const std::size_t edits = distance(typed, name);
        // Unlike the distance, the prefix test is case-sensitive.
        if (edits <= allowed || (typed.size() >= 3 && name.substr(0, typed.size()) == typed))
            near.emplace_back(edits, name);
    }
    // Stable sorting keeps the table's order among names at equal distance.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < near.size() && i < 3; ++i)
        result.push_back(near[i].second);
    return result;
}

void hint_names(std::string_view typed, const std::vector<std::string_view>& names, const char* what)
{
    const std::vector<std::string_view> near = nearest_names(typed, names);
    const std::vector<std::string_view>& listed = near.empty() ? names : near;
    if (listed.empty())
        return;
    // With close names the line reads "  Did you mean a, b or c?"; without them it reads "  The
    // parameters are: a, b and c."
    std::string line = near.empty() ? std::string("  The ") + what + " are: " : std::string("  Did you mean ");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i > 0)
            line += i + 1 == listed.size() ? (near.empty() ? " and " : " or ") : ", ";
        line += listed[i];
    }
    line += near.empty() ? "." : "?";
    log_error("%s\n", line.c_str());
}

bool looks_like_file_name(std::string_view argument)
{
    // A leading '-' marks an option; a slash or a dot marks a path or a suffix. Otherwise only an
    // existing file counts.
    if (argument.empty() || argument[0] == '-')
        return false;
    if (argument.find('/') != std::string_view::npos || argument.find('.') != std::string_view::npos)
        return true;
    struct stat info {};
    return stat(std::string(argument).c_str(), &info) == 0;
}

void hint_file_input(std::string_view file)
{
    log_error("  dulm reads the video from standard input: ffmpeg -i %.*s -f yuv4mpegpipe -pix_fmt yuv420p - | dulm "
              "-i y4m ...\n",
              printable_length(file), file.data());
}

void hint_file_output(std::string_view file)
{
    log_error("  dulm writes the video to standard output: dulm ... -o y4m | ffmpeg -i - %.*s\n",
              printable_length(file), file.data());
}

void hint_file_argument(std::string_view file)
{
    log_error("  dulm reads standard input and writes standard output, not files: ffmpeg -i %.*s -f yuv4mpegpipe "
              "-pix_fmt yuv420p - | dulm -i y4m ... -o y4m | ffmpeg -i - OUTPUT\n",
              printable_length(file), file.data());
}
