#pragma once
// Everything the engine reaches of the device platform.
#include "deviceplatform/AppInterface.h"
#include "deviceplatform/AppManager.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/Kernel.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/MetaInfo.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"
#include "deviceplatform/VideoPlayback.h"
