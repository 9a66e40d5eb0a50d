/*
 * Writes command answers to standard output, and throws when the write fails.
 */
#include "commands/StandardOutput.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // The flush brings out failures still held in the buffer, such as a full disk or a closed
    // pipe, before 0 is returned.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error("cannot write to standard output");
    return 0;
}

std::string JsonLine(const nlohmann::ordered_json& document) {
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int PrintJson(const nlohmann::ordered_json& document) {
    return Print(JsonLine(document));
}
