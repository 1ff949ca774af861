# placeholder for the statistics bootstrap script; replaced by the real file at merge
