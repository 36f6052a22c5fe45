// Harvo: a game-programming library for 64-bit Windows. The one header an
// application includes; every public function lives in namespace Harvo.
#pragma once

#include "Public/HarvoSystem.h"
#include "Public/HarvoCore.h"
#include "Public/HarvoText.h"
#include "Public/HarvoTextParser.h"
#include "Public/HarvoFile.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoWindow.h"
#include "Public/HarvoGraphicsPlatform.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoShapes.h"
#include "Public/HarvoShader.h"
#include "Public/HarvoPrimitive.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoFont.h"
#include "Public/HarvoSoftImage.h"
#include "Public/HarvoMask.h"
#include "Public/HarvoSound.h"
#include "Public/HarvoModel.h"
