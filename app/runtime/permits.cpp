#include "app/runtime/permits.hpp"

namespace lumaro::service {

model::AppError computation_busy() {
  return model::AppError("computation_busy", "Mathematical review is busy. Your input remains available.");
}

model::AppError computation_error() {
  return model::AppError("computation_error", "The mathematical computation could not finish.");
}

}  // namespace lumaro::service
