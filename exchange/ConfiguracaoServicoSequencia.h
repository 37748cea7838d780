#pragma once
// The sequence service's settings live with the other service addresses in
// core (the settings window shows and tests them).
#include "core/ConfiguracaoServicoSequencia.h"
