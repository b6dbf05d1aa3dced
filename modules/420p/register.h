/*
 * Declarations of the functions that register the 420p import and export modules.
 */
#pragma once

void register_420p_import();
void register_420p_export();
