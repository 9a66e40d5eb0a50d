#pragma once

// Every page is known by one number: the wizard's page id, what a page answers for "go there",
// and what the details page remembers as the way back. The numbers are the pages' historical
// form numbers and stay fixed, so that they never change meaning between versions.
namespace page_id {

inline constexpr int welcome = 102;
inline constexpr int openPackage = 103;
inline constexpr int action = 104;
inline constexpr int openDescription = 105;
inline constexpr int details = 106;
inline constexpr int poses = 107;
inline constexpr int save = 108;
inline constexpr int finish = 109;
inline constexpr int quality = 110;

} // namespace page_id
