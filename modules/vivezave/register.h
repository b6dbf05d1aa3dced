/*
 * Declares the hook that adds the vivezave filter to the registry.
 */
#pragma once

void register_vivezave();
