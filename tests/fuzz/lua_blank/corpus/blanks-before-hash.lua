 #x
return 1
