#pragma once
// Values the curricula share with the activities and the book engine.
#include "GEBase/Rflx/RflxEnum.h"

#include <cstdint>

namespace Vireo {

// Activity types. The binary choice uses 10, which has no enumerator.
enum EActivityType : int {
  EACTS_INVALID = 0,
  EACTS_GENARAL = 1,
  EACTS_NORMALACTIVITY = 2,
  EACTS_SHAKEANDDRAG = 3,
  EACTS_ENDOFBOOK = 4,
  EACTS_MARKSMAN = 5,
  EACTS_STRANDFALL = 6,
  EACTS_DRAGANDDROP = 7,
  EACTS_WORDBUILD = 8,
  EACTS_LETTERTRACING = 9,
};
RFLX_ENUM(EActivityType, "Vireo_EActivityType", RFLX_ENUM_ITEM(EActivityType, EACTS_INVALID),
          RFLX_ENUM_ITEM(EActivityType, EACTS_GENARAL), RFLX_ENUM_ITEM(EActivityType, EACTS_NORMALACTIVITY),
          RFLX_ENUM_ITEM(EActivityType, EACTS_SHAKEANDDRAG), RFLX_ENUM_ITEM(EActivityType, EACTS_ENDOFBOOK),
          RFLX_ENUM_ITEM(EActivityType, EACTS_MARKSMAN), RFLX_ENUM_ITEM(EActivityType, EACTS_STRANDFALL),
          RFLX_ENUM_ITEM(EActivityType, EACTS_DRAGANDDROP), RFLX_ENUM_ITEM(EActivityType, EACTS_WORDBUILD),
          RFLX_ENUM_ITEM(EActivityType, EACTS_LETTERTRACING))

constexpr EActivityType kBinaryChoiceType = static_cast<EActivityType>(10);

// State of a question's answer in a run.
enum EAnswerState : int {
  EAS_NOT_ANSWERED = 0,
  EAS_CORRECT = 1,
  EAS_WRONG = 3,
};

// The child's reading levels.
enum ELevelId : int {
  ELEVEL_1 = 1,
  ELEVEL_2 = 2,
  ELEVEL_3 = 3,
};

// One first answer of a run: its state and the question id (-1: none).
struct AnswerPool {
  std::int32_t state = EAS_NOT_ANSWERED;
  std::int32_t questionId = -1;
};

}  // namespace Vireo
