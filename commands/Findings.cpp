#include "commands/Findings.h"

#include "characters/files/ShownName.h"

#include <nlohmann/json.hpp>

namespace {

const char* SeverityText(CheckFinding::Severity severity) {
    return severity == CheckFinding::Severity::error ? "error" : "warning";
}

} // namespace

std::string FindingLine(const std::string& shownPath, const CheckFinding& finding) {
    // Names come from the command line and from the package, and the message names entries too:
    // none may end the line early or reach the terminal as a command.
    using characters::ShownName;
    return ShownName(shownPath) + ": " + finding.rule + ": " + ShownName(finding.where) + ": " +
           SeverityText(finding.severity) + ": " + ShownName(finding.message);
}

nlohmann::ordered_json FindingJson(const std::string& shownPath, const CheckFinding& finding) {
    nlohmann::ordered_json json;
    json["file"] = shownPath;
    json["rule"] = finding.rule;
    json["severity"] = SeverityText(finding.severity);
    json["where"] = finding.where;
    json["message"] = finding.message;
    return json;
}
