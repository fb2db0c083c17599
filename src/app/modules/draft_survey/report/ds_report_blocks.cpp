#include "modules/draft_survey/report/ds_report_blocks.h"

namespace tw {

std::optional<QString> dsSeastateLabel(std::optional<long long> code) {
  if (!code) return std::nullopt;
  switch (*code) {
    case 1: return QStringLiteral("Excellent (0-1 cm)");
    case 2: return QStringLiteral("Good (Rippled 1-10 cm)");
    case 3: return QStringLiteral("Fair (Wavelets 10-25 cm)");
    case 4: return QStringLiteral("Poor (Waves 25-50 cm)");
    case 5: return QStringLiteral("Very Poor (Waves over 50 cm)");
    default: return std::nullopt;
  }
}

}  // namespace tw
