#pragma once
// Run-time reflection: everything in one include.
#include "GEBase/Rflx/RflxClass.h"
#include "GEBase/Rflx/RflxEnum.h"
#include "GEBase/Rflx/RflxPath.h"
#include "GEBase/Rflx/RflxProperty.h"
#include "GEBase/Rflx/RflxValueData.h"
#include "GEBase/Rflx/RflxValueStack.h"
