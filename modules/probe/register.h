/*
 * Declares the function that adds module "probe" to the export registry.
 */
#pragma once

void register_probe_export();
