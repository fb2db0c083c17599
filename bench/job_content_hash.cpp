// The content hash and the fingerprint are taken of every job at every sync
// cycle: a large draft survey job (20 surveys, 2,000 entry-log rows, 200
// photos) must stay well under 5 ms each.

#include "core/sync/job_content_hash.h"
#include "core/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string sid(const char* table, long long id) { return std::string(table) + "-" + std::to_string(id) + "-4f1c9a2e"; }

tw::Json largeJob() {
  const long long job = 17;
  tw::Json jobRow = {{"id", job},
                     {"name", "Pacific Dawn discharge"},
                     {"vessel", "MV Pacific Dawn"},
                     {"port", "Rotterdam"},
                     {"date", "2025-03-01"},
                     {"cargo_type", "draft_survey"},
                     {"mode", "standard"},
                     {"status", "active"},
                     {"hold_count", 5},
                     {"offline_mode", 0},
                     {"survey_type", "discharging"},
                     {"created_at", "2025-03-01T08:00:00.000Z"},
                     {"updated_at", "2025-03-01T09:00:00.000Z"},
                     {"completed_at", nullptr},
                     {"job_uuid", "8c1d4b7e-2f4a-4b8e-9a51-0c2d3e4f5a6b"},
                     {"owner_user_id", 42},
                     {"cloud_version", 7},
                     {"cloud_synced_at", "2025-03-01T09:00:00.000Z"},
                     {"cloud_hash", std::string(64, 'a')},
                     {"cloud_error", nullptr}};
  tw::Json photos = tw::Json::array();
  for (long long i = 0; i < 200; ++i) {
    photos.push_back({{"id", 1000 + i},
                      {"job_id", job},
                      {"category", i % 2 ? "general" : "hold_1"},
                      {"filepath", "photos/17/job/general/IMG_20250301T0800" + std::to_string(i) + ".jpg"},
                      {"caption", i % 3 ? tw::Json(nullptr) : tw::Json("Draught mark forward port")},
                      {"created_at", "2025-03-01T08:15:00.000Z"}});
  }
  tw::Json surveys = tw::Json::array();
  tw::Json deductibles = tw::Json::array();
  tw::Json tanks = tw::Json::array();
  long long next = 5000;
  for (long long s = 0; s < 20; ++s) {
    const long long id = 100 + s;
    tw::Json survey = {{"id", id},
                       {"server_id", sid("s", id)},
                       {"job_id", job},
                       {"kind", s == 0 ? "initial" : (s == 19 ? "final" : "interim")},
                       {"sequence", s == 19 ? 1000000 : s},
                       {"surveyed_at", "2025-03-01T08:00"},
                       {"completed_at", "2025-03-01T10:00"}};
    for (const char* column : {"draft_fwd_p", "draft_fwd_s", "draft_mid_p", "draft_mid_s", "draft_aft_p", "draft_aft_s",
                               "near_draft", "near_displacement", "tpc", "lcf_value", "trim_factor_fwd",
                               "trim_factor_aft", "mtc_plus", "mtc_minus", "density_observed", "lf", "la", "lm"}) {
      survey[column] = 5.125 + static_cast<double>(s) * 0.37;
    }
    survey["lcf_mode"] = "from_midships";
    survey["hydrometer_no"] = "H-12";
    survey["seastate"] = 2;
    survey["parcel_label"] = nullptr;
    survey["notes"] = "Calm, good light";
    survey["created_at"] = "2025-03-01T08:00:00.000Z";
    survey["updated_at"] = "2025-03-01T08:30:00.000Z";
    surveys.push_back(survey);
    for (const char* category : {"ballast", "fresh_water", "fuel_oil", "others"}) {
      deductibles.push_back({{"id", next},
                             {"server_id", sid("d", next)},
                             {"survey_id", id},
                             {"category", category},
                             {"total_mt", 812.375},
                             {"created_at", "2025-03-01T08:00:00.000Z"},
                             {"updated_at", "2025-03-01T08:00:00.000Z"}});
      ++next;
    }
    for (int t = 0; t < 8; ++t) {
      tanks.push_back({{"id", next},
                       {"server_id", sid("t", next)},
                       {"survey_id", id},
                       {"category", "ballast"},
                       {"tank_name", "WBT " + std::to_string(t + 1) + "P"},
                       {"sounding_m", 2.35},
                       {"volume_m3", 412.8},
                       {"density", 1.025},
                       {"weight_mt", 423.12},
                       {"created_at", "2025-03-01T08:00:00.000Z"},
                       {"updated_at", "2025-03-01T08:00:00.000Z"}});
      ++next;
    }
  }
  tw::Json log = tw::Json::array();
  for (long long i = 0; i < 2000; ++i) {
    const bool jobLevel = i % 10 == 0;
    log.push_back({{"id", 20000 + i},
                   {"survey_id", jobLevel ? tw::Json(nullptr) : tw::Json(100 + i % 20)},
                   {"job_id", jobLevel ? tw::Json(job) : tw::Json(nullptr)},
                   {"field_key", "Draft fwd P"},
                   {"old_value", std::to_string(5.1 + static_cast<double>(i) * 0.001)},
                   {"new_value", std::to_string(5.2 + static_cast<double>(i) * 0.001)},
                   {"changed_at", "2025-03-01T08:" + std::to_string(10 + i % 50) + ":00.000Z"},
                   {"device_label", "Survey Laptop"}});
  }
  tw::Json core = {{"jobs", tw::Json::array({jobRow})},
                   {"vessel_details", tw::Json::array({{{"job_id", job},
                                                        {"server_id", "vd-1"},
                                                        {"imo_number", "9123456"},
                                                        {"dwt", 58000.5},
                                                        {"created_at", "2025-03-01T08:00:00.000Z"},
                                                        {"updated_at", "2025-03-01T08:00:00.000Z"}}})},
                   {"job_photos", photos}};
  tw::Json module = {
      {"ds_job_data",
       tw::Json::array(
           {{{"job_id", job}, {"server_id", "jd-1"}, {"table_density", 1.025}, {"lbp", 182.0}, {"breadth", 32.26}}})},
      {"ds_surveys", surveys},
      {"ds_deductibles", deductibles},
      {"ds_deductible_tanks", tanks},
      {"ds_entry_log", log},
      {"ds_tank_density_settings", tw::Json::array()}};
  return tw::Json{{"core", core}, {"module", module}};
}

void BM_Compute(benchmark::State& state) {
  const tw::Json document = largeJob();
  for (auto _ : state) benchmark::DoNotOptimize(tw::JobContentHash::compute(document));
}
BENCHMARK(BM_Compute)->Unit(benchmark::kMillisecond);

void BM_Fingerprint(benchmark::State& state) {
  const tw::Json document = largeJob();
  for (auto _ : state) benchmark::DoNotOptimize(tw::JobContentHash::fingerprint(document));
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
