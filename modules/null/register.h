/*
 * Declares the function that adds module "null" to the export registry.
 */
#pragma once

void register_null_export();
