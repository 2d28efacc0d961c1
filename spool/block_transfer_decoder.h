// Payload decoder for block-transfer records (type 76).
#pragma once

#include "spool/spool_reader.h"

namespace pelo::dump {

std::optional<PayloadProblem> DecodeBlockTransfer(std::span<const uint8_t> payload, std::ostream& out,
                                                  std::string_view indent);

}  // namespace pelo::dump
