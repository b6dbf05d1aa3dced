// The built-in modules, in the order the help lists them.
#include "core/registry.h"
#include "modules/420p/register.h"
#include "modules/dodavorad/register.h"
#include "modules/null/register.h"
#include "modules/probe/register.h"
#include "modules/reil/register.h"
#include "modules/rodizirer/register.h"
#include "modules/timecode/register.h"
#include "modules/vivezave/register.h"
#include "modules/y4m/register.h"

void register_modules()
{
    // Registration happens once per process, however often it is asked for.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    register_null_export();
    register_420p_export();
    register_y4m_export();
    register_probe_export();
    register_timecode();
    register_420p_import();
    register_y4m_import();
    register_reil();
    register_vivezave();
    register_dodavorad();
    register_rodizirer();
}
