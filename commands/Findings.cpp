#include "commands/Findings.h"

#include <nlohmann/json.hpp>

namespace {

const char* SeverityText(CheckFinding::Severity severity) {
    return severity == CheckFinding::Severity::error ? "error" : "warning";
}

} // namespace

std::string FindingLine(const std::string& shownPath, const CheckFinding& finding) {
    return shownPath + ": " + finding.rule + ": " + finding.where + ": " +
           SeverityText(finding.severity) + ": " + finding.message;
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
