/*
 * Writes and reads the single report line of a sandboxed job: "ok BYTES", "count IMAGES", "problem
 * TOKEN PROBLEM" or "failure TOKEN". The writers and parse share errorTokens, so each error's
 * token reads back as the same error. parse refuses malformed lines and rebuilds a
 * ProcessingFailure for the two failure kinds.
 */
#include "render/sandbox_report.h"

#include <array>
#include <charconv>
#include <utility>

namespace quillhaven::sandbox_report {

namespace {

using Error = WallpaperProcessingError;

// Each token is one word with no space, which takeError relies on to split it from what follows.
constexpr std::array<std::pair<Error, std::string_view>, 3> errorTokens{{
    {Error::unsupportedImage, "unsupported"},
    {Error::cannotCreateCanvas, "canvas"},
    {Error::cannotWriteImage, "write"},
}};

std::string_view tokenOf(Error error) {
    for (const auto& [candidate, token] : errorTokens) {
        if (candidate == error) {
            return token;
        }
    }
    // An error missing from the table is written as the first token.
    return errorTokens[0].second;
}

// The error named at the start of `text`, which loses the name and its space.
std::optional<Error> takeError(std::string_view& text) {
    for (const auto& [error, token] : errorTokens) {
        // The token must be the whole text or be followed by a space, so a longer word that merely
        // begins with a token does not match.
        if (text.starts_with(token) &&
            (text.size() == token.size() || text[token.size()] == ' ')) {
            // The min stops a bare token from removing past the end. For example, "write" alone
            // removes 5 characters, while "write x" removes 6.
            text.remove_prefix(std::min(text.size(), token.size() + 1));
            return error;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Partial parses, values past int64 and negatives are refused; for example, "12x" and "-3"
    // both give none.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::string written(std::int64_t bytes) {
    return "ok " + std::to_string(bytes);
}

std::string count(std::int64_t images) {
    return "count " + std::to_string(images);
}

std::string problem(Error error, const PictureProblem& problem) {
    return "problem " + std::string(tokenOf(error)) + " " + problem.serialized();
}

std::string failure(const ProcessingFailure& failure) {
    // A failure with no processing error, such as a file-system one, is reported as a write
    // failure, and its own description is not carried over.
    const Error error = failure.processingError().value_or(Error::cannotWriteImage);
    if (failure.pictureProblem()) {
        return problem(error, *failure.pictureProblem());
    }
    return "failure " + std::string(tokenOf(error));
}

std::optional<Report> parse(std::string_view line) {
    // Both numeric reports take one path: the prefix is removed only on a match, and the rest must
    // be a whole non-negative number.
    for (const auto& [prefix, kind] : {std::pair{std::string_view("ok "), Report::Kind::written},
                                       std::pair{std::string_view("count "), Report::Kind::count}}) {
        if (takePrefix(line, prefix)) {
            const std::optional<std::int64_t> number = wholeNumber(line);
            if (!number) {
                return std::nullopt;
            }
            return Report{kind, *number, {}};
        }
    }
    if (takePrefix(line, "problem ")) {
        const std::optional<Error> error = takeError(line);
        const std::optional<PictureProblem> problem =
            error ? PictureProblem::parse(line) : std::nullopt;
        if (!problem) {
            return std::nullopt;
        }
        // A failure report's number stays 0. The failure's description comes from the problem
        // through the constructor.
        return Report{Report::Kind::failure, 0, ProcessingFailure(*error, *problem)};
    }
    if (takePrefix(line, "failure ")) {
        const std::optional<Error> error = takeError(line);
        // Unlike a problem line, nothing may follow the token; "failure write x" is refused.
        if (!error || !line.empty()) {
            return std::nullopt;
        }
        return Report{Report::Kind::failure, 0, ProcessingFailure(*error)};
    }
    return std::nullopt;
}

}  // namespace quillhaven::sandbox_report
